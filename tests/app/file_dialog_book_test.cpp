// The program's file dialogs shown on the folder of the open results book, as a teacher does
// when they type the folder into the file-name box: afterwards another program writes to the
// book, and both see each other's writes in a whole book. A dialog that opens and closes the
// book's files (to learn their types) drops SQLite's POSIX locks, and the other program then
// takes the book for unused and deletes its write-ahead log under this process.
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/varko_dlg.h"
#include "results/book.h"
#include "results/roster.h"
#include "tests/app/main_window_fixture.h"
#include "ui/results/results_hooks.h"

namespace {

using quorvel::results::Book;
using quorvel::results::BookMode;
using quorvel::results::RosterEntry;

enum class Dialog { kTemplate, kOpenFile, kSaveFile };

// quorvel-results on the book; its standard output, or a failure.
QString RunResultsTool(const QString& book, const QStringList& args) {
  QProcess tool;
  tool.start(QStringLiteral(QUORVEL_RESULTS_TOOL), QStringList{"--book", book} + args);
  if (!tool.waitForFinished(60000)) return QStringLiteral("(did not finish)");
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
    return QStringLiteral("(failed: %1)").arg(QString::fromUtf8(tool.readAllStandardError()));
  }
  return QString::fromUtf8(tool.readAllStandardOutput());
}

QStringList NumbersIn(Book& book) {
  std::vector<RosterEntry> roster;
  std::string error;
  if (!quorvel::results::ListRoster(book, roster, &error)) return {QString::fromStdString(error)};
  QStringList numbers;
  for (const RosterEntry& e : roster) numbers << QString::fromStdString(e.number);
  return numbers;
}

bool AddStudent(Book& book, const std::string& number, const std::string& name) {
  quorvel::results::RosterImport result;
  std::string error;
  return quorvel::results::ImportRoster(book, {RosterEntry{number, name, "", 0}}, result, &error);
}

class FileDialogBookTest : public MainWindowFixture {
  Q_OBJECT

  // Once the modal file dialog is up: types `folder` into its file-name box, waits until the
  // dialog has listed the folder, and cancels it.
  void BrowseFolderOnce(const QString& folder, bool* listed) {
    QTimer::singleShot(0, this, [=] {
      QFileDialog* dialog = nullptr;
      const bool up = QTest::qWaitFor(
          [&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); });
      if (!up) return;
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* model = dialog->findChild<QFileSystemModel*>();
      if (name && model) {
        bool loaded = false;
        connect(model, &QFileSystemModel::directoryLoaded, dialog,
                [&](const QString& path) { loaded = loaded || path == folder; });
        QTest::keyClicks(name, folder + "/");
        *listed = QTest::qWaitFor([&] { return loaded; });
        // The listed files' types and icons are asked for as the list is shown.
        QTest::qWait(300);
      }
      dialog->reject();
    });
  }

 private slots:
  void initTestCase() { CatchMessages(); }
  void init() { UseScriptedCameras({{"Cam", false}}); }
  void cleanup() { CloseWindow(); }

  void dialog_on_the_book_folder_leaves_the_book_whole_data() {
    QTest::addColumn<int>("dialog");
    QTest::newRow("2.模板设置") << int(Dialog::kTemplate);
    QTest::newRow("results window: open") << int(Dialog::kOpenFile);
    QTest::newRow("results window: save") << int(Dialog::kSaveFile);
  }
  void dialog_on_the_book_folder_leaves_the_book_whole() {
    QFETCH(int, dialog);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("b.sqlite"));
    std::string error;
    std::unique_ptr<Book> book = Book::Open(path.toStdString(), BookMode::kWrite, &error);
    QVERIFY2(book, error.c_str());
    QVERIFY(AddStudent(*book, "1001", "Ann"));
    QVERIFY(QFile::exists(path + "-wal") && QFile::exists(path + "-shm"));

    bool listed = false;
    BrowseFolderOnce(folder.path(), &listed);
    const quorvel::ui::ResultsHooks hooks = quorvel::ui::DefaultResultsHooks();
    switch (static_cast<Dialog>(dialog)) {
      case Dialog::kTemplate:
        dlg_ = std::make_unique<CVarkoDlg>();
        dlg_->LoadTemplate();
        break;
      case Dialog::kOpenFile:
        hooks.openFile(nullptr, QStringLiteral("Open"), QStringLiteral("CSV (*.csv)"));
        break;
      case Dialog::kSaveFile:
        hooks.saveFile(nullptr, QStringLiteral("Save"), QStringLiteral("CSV (*.csv)"), QString());
        break;
    }
    QVERIFY(listed);

    // Another program writes, then this one; each sees the other's student.
    QFile csv(folder.filePath(QStringLiteral("more.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("id,name\n1002,Bo\n");
    csv.close();
    const QString imported = RunResultsTool(path, {"roster", "import", csv.fileName()});
    QVERIFY2(imported.contains("1 student(s) added"), qPrintable(imported));
    QVERIFY(AddStudent(*book, "1003", "Cy"));
    QCOMPARE(NumbersIn(*book), (QStringList{"1001", "1002", "1003"}));
    const QString listedByTool = RunResultsTool(path, {"roster", "list"});
    QCOMPARE(listedByTool,
             QStringLiteral("id\tname\tclass\n1001\tAnn\t\n1002\tBo\t\n1003\tCy\t\n"));

    // Closed here, the book is whole and keeps everything.
    book.reset();
    const QString checked = RunResultsTool(path, {"check"});
    QVERIFY2(!checked.startsWith("(failed"), qPrintable(checked));
    QCOMPARE(RunResultsTool(path, {"roster", "list"}), listedByTool);
  }
};

}  // namespace

QTEST_MAIN(FileDialogBookTest)

#include "file_dialog_book_test.moc"
