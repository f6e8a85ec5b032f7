// The roster tab: a class list imported from a CSV file shows its names beside the numbers in
// the records, numbers the roster does not know are marked, students without a record are listed,
// and a bad file is refused with its line numbers.
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "results/roster.h"
#include "tests/ui_results/test_support.h"
#include "ui/results/records_tab.h"
#include "ui/results/results_window.h"
#include "ui/results/roster_tab.h"
#include "ui/widgets/message_box.h"

using namespace quorvel;
using namespace quorvel::ui;
using namespace quorvel::ui::testing;

namespace {
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
}  // namespace

class RosterTest : public MessageCatchingTest {
  Q_OBJECT

 private slots:

  // The class list sorts by the column whose header is clicked, and again after a new import.
  void rosterSortsByTheClickedColumn() {
    TestBook b;
    ScriptedHooks hooks;
    hooks.file = b.Path("class.csv");
    Write(hooks.file, "学号,姓名,班级\n1001,Zoe,二班\n1002,Amy,一班\n1003,Max,三班\n");
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    w.show();
    QTableWidget* table = w.roster()->table();
    auto column = [&](int c) {
      QStringList cells;
      for (int r = 0; r < table->rowCount(); ++r) cells << table->item(r, c)->text();
      return cells;
    };
    QTest::mouseClick(w.roster()->importButton(), Qt::LeftButton);
    QCOMPARE(column(kRosterNumberColumn), (QStringList{"1001", "1002", "1003"}));
    QHeaderView* header = table->horizontalHeader();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(kRosterNameColumn) + 5, header->height() / 2));
    const QStringList names = column(kRosterNameColumn);
    QVERIFY2(
        names == (QStringList{"Amy", "Max", "Zoe"}) || names == (QStringList{"Zoe", "Max", "Amy"}),
        qPrintable(names.join(' ')));
    // The rows keep their cells together.
    QCOMPARE(table->item(names.indexOf("Amy"), kRosterNumberColumn)->text(),
             QStringLiteral("1002"));
    Write(hooks.file, "学号,姓名,班级\n1004,Bob,一班\n");
    QTest::mouseClick(w.roster()->importButton(), Qt::LeftButton);
    QCOMPARE(column(kRosterNameColumn).size(), 4);
    const QStringList again = column(kRosterNameColumn);
    QVERIFY2(again == (QStringList{"Amy", "Bob", "Max", "Zoe"}) ||
                 again == (QStringList{"Zoe", "Max", "Bob", "Amy"}),
             qPrintable(again.join(' ')));
  }

  void importShowsNamesAndMarksUnknownNumbers() {
    TestBook b;
    b.Add("1001", {"A", "B", "C", "D"});
    b.Add("1009", {"A", "B", "-", "-"});  // not on the roster
    ScriptedHooks hooks;
    hooks.file = b.Path("class.csv");
    Write(hooks.file, "\xEF\xBB\xBF学号,姓名,班级\n1001,张三,一班\n1002,李四,一班\n");
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    RecordsTab* records = w.records();
    QCOMPARE(records->table()->item(0, kNameColumn)->text(), QString());  // no roster yet

    QTest::mouseClick(w.roster()->importButton(), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QCOMPARE(w.roster()->summary()->text(),
             QStringLiteral("已导入：新增 2 人，更新 0 人，不变 0 人"));
    QCOMPARE(w.roster()->table()->rowCount(), 2);
    QCOMPARE(w.roster()->table()->item(1, kRosterNameColumn)->text(), QStringLiteral("李四"));

    // Newest first: 1009 (unknown), then 1001 with its name.
    QCOMPARE(records->table()->item(0, kNumberColumn)->text(), QStringLiteral("1009"));
    QCOMPARE(records->table()->item(0, kNameColumn)->text(), QStringLiteral("不在名单上"));
    QCOMPARE(records->table()->item(0, kNumberColumn)->background().color(), kUnknownNumberFill);
    QCOMPARE(records->table()->item(1, kNameColumn)->text(), QStringLiteral("张三"));
    QVERIFY(records->table()->item(1, kNumberColumn)->background().color() != kUnknownNumberFill);
    // 1002 has no record.
    QCOMPARE(w.roster()->missing()->count(), 1);
    QCOMPARE(w.roster()->missing()->item(0)->text(), QStringLiteral("1002  李四"));
  }

  void badFileIsRefusedWithItsLines() {
    TestBook b;
    ScriptedHooks hooks;
    hooks.file = b.Path("bad.csv");
    Write(hooks.file, "id,name\n1001,张三\n,无号\n1001,重复\n");
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    QTest::mouseClick(w.roster()->importButton(), Qt::LeftButton);
    QCOMPARE(messages_.size(), 1);
    const QStringList lines = messages_[0].split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("名单 bad.csv 有错，没有导入："));
    QVERIFY2(lines[1].startsWith(QStringLiteral("第 3 行：")), qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(QStringLiteral("第 4 行：")), qPrintable(lines[2]));
    QCOMPARE(w.roster()->table()->rowCount(), 0);
    std::vector<results::RosterEntry> roster;
    QVERIFY(results::ListRoster(b.book(), roster, nullptr));
    QVERIFY(roster.empty());
  }

  void cancelledDialogImportsNothing() {
    TestBook b;
    ScriptedHooks hooks;  // file stays empty: the user cancelled
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    QTest::mouseClick(w.roster()->importButton(), Qt::LeftButton);
    QCOMPARE(hooks.asked, QStringList{QStringLiteral("导入名单")});
    QVERIFY(messages_.isEmpty());
    QCOMPARE(w.roster()->table()->rowCount(), 0);
  }
};

int RunRosterTest(int argc, char** argv) {
  RosterTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "roster_test.moc"
