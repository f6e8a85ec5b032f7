// Answer-key files in the answer settings window: "载入答案" fills the grid and the dialog's list
// from a file quorvel-grade reads (points beyond the grid's entries included), "保存答案" writes
// what "完成设置" would hand back, in that format.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "template/answer_key.h"
#include "template/answer_key_forms.h"
#include "template/answer_letters.h"
#include "tests/i18n/fit_check.h"
#include "tests/ui_answers/test_support.h"
#include "ui/answers/anser_dlg.h"
#include "ui/i18n/language.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/message_box.h"

namespace {

// Four options per question make A to D the valid letters, as the message for 'E' in the bad-file
// cases spells out. The other fields keep their QuestionList defaults, and the tests count on
// those being no key and zero points: untouched questions are compared with {0, 0, 0, 0}.
quorvel::QuestionList FourQuestions() {
  quorvel::QuestionList list(4);
  for (auto& q : list) q.optionCount = 4;
  return list;
}

// Binary mode puts the bytes on disk as given, so a "\r\n" in a test's text stays a "\r\n" and a
// bare "\n" stays bare on every platform. The stream is a temporary that closes at the end of the
// statement, so the file is complete before a dialog opens it.
void WriteText(const QString& path, const std::string& text) {
  std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Binary again, so a comparison with the result is exact down to the line ends. A file that cannot
// be opened gives an empty string, which shows up as a failed comparison in the caller.
std::string ReadText(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The cells of one row in column order: question number, answer letters, full, partial and wrong
// points. `row` counts from 0 while the number in the first cell counts from 1.
QStringList Row(const CComboListCtrl* grid, int row) {
  QStringList texts;
  for (int c = 0; c < grid->columnCount(); ++c) texts << grid->CellText(row, c);
  return texts;
}

// The expected key of one question. The mask has bit 0 for A, bit 1 for B and so on: "AC" is 1 + 4
// = 5, "AD" is 1 + 8 = 9, and 0 means no answer.
struct Key {
  int mask;
  float full, partial, wrong;
};

// The size is compared first because QCOMPARE returns on failure, which keeps the loop from
// indexing past the end of `expected`. That return leaves this helper, not the test that called
// it: the test is marked as failed but runs on.
void CompareKeys(const quorvel::QuestionList& list, const std::vector<Key>& expected) {
  QCOMPARE(list.size(), expected.size());
  for (size_t i = 0; i < list.size(); ++i) {
    QCOMPARE(list[i].keyMask, expected[i].mask);
    QCOMPARE(list[i].fullScore, expected[i].full);
    QCOMPARE(list[i].partialScore, expected[i].partial);
    QCOMPARE(list[i].wrongScore, expected[i].wrong);
  }
}

}  // namespace

// Drives CAnserDlg through its own buttons. No file dialog opens, since ChooseFile replaces the
// question for a path with a fixed answer, and what the dialog would tell the user is collected in
// messages_. A typical test writes a file into dir_, builds a dialog, calls ChooseFile and then
// Press, and compares the grid, m_questionsCopy or the messages. ChooseFile has to come before
// Press, because the press asks for the path at once.
class KeyFileTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Filled by the sink set in initTestCase and emptied before each test. Tests that loop over the
  // languages also clear it on each pass, so that their checks see one dialog's messages.
  QStringList messages_;

  // The dialog's buttons asking for `path`.
  static void ChooseFile(CAnserDlg& dlg, const QString& path) {
    // The path is captured by value because the dialog calls the chooser later, after ChooseFile
    // has returned. Loading and saving get the same answer; a test that saves to another file than
    // it loaded calls ChooseFile again in between.
    auto choose = [path](QWidget*) { return path; };
    dlg.SetKeyFileChoosers(choose, choose);
  }
  // The click is delivered before mouseClick returns, so callers can check its effects on the next
  // line. A missing button fails the test, but QVERIFY returns from this helper alone and the
  // caller carries on.
  static void Press(CAnserDlg& dlg, const char* button) {
    auto* b = dlg.findChild<QPushButton*>(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Finds the grid by the object name made from its control id. The result is null if no such
  // child exists, and the callers use it without a check.
  static CComboListCtrl* Grid(CAnserDlg& dlg) {
    return dlg.findChild<CComboListCtrl*>(ControlName(CAnserDlg::kIdGrid));
  }

 private slots:
  // The sink takes effect for the whole run, so a message the dialog raises lands in messages_,
  // where tests can count and compare it.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    SetMessageSink([this](QWidget*, const QString& text) { messages_ << text; });
  }
  // The sink's lambda holds `this`, so it has to be taken out before the test object goes away;
  // otherwise a later message would be written into a destroyed list.
  void cleanupTestCase() { SetMessageSink(nullptr); }
  void init() { messages_.clear(); }

  void loadedFileFillsTheGridAndIsHandedBack() {
    quorvel::QuestionList list = FourQuestions();
    list[2].keyMask = 8;  // a key set before, which the file's "-" takes away
    list[2].fullScore = 1.0f;
    const QString path = dir_.filePath("key.txt");
    // One file with several forms of writing: a comment line, a CRLF end among LF ends, lower-case
    // letters, whole numbers and "-". The comment line takes up no question, so "B" goes to
    // question 1. In the grid "ac" becomes "AC" and "5" becomes "5.0", while "0.25" keeps both its
    // decimals.
    WriteText(path, "# demo\nB 5.0 2.0 0.0\r\nac 5 2.5 0.25\n-\nD 0.5 0.0 1.0\n");
    CAnserDlg dlg(list);
    dlg.show();
    ChooseFile(dlg, path);
    Press(dlg, "loadKeyButton");
    QVERIFY(messages_.isEmpty());
    CComboListCtrl* grid = Grid(dlg);
    QCOMPARE(Row(grid, 0), (QStringList{"1", "B", "5.0", "2.0", "0.0"}));
    QCOMPARE(Row(grid, 1), (QStringList{"2", "AC", "5.0", "2.5", "0.25"}));
    QCOMPARE(Row(grid, 2), (QStringList{"3", "", "0.0", "0.0", "0.0"}));
    QCOMPARE(Row(grid, 3), (QStringList{"4", "D", "0.5", "0.0", "1.0"}));
    QTest::mouseClick(dlg.findChild<QToolButton*>(ControlName(CAnserDlg::kIdFinish)),
                      Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Compared after finishing, because that is when the dialog's own list receives the grid's
    // rows. The third entry was mask 8 with 1.0 points and is now all zero: "-" in a file clears a
    // key, unlike a row left empty in the grid, which keeps it.
    CompareKeys(
        dlg.m_questionsCopy,
        {{2, 5.0f, 2.0f, 0.0f}, {5, 5.0f, 2.5f, 0.25f}, {0, 0, 0, 0}, {8, 0.5f, 0.0f, 1.0f}});
    // What quorvel-grade makes of the same file.
    quorvel::QuestionList graded = FourQuestions();
    std::string error;
    // The same file applied to a fresh list without any dialog. Its masks and full points must
    // equal the ones handed back, so that a key looks the same in the window and in grading.
    QVERIFY(quorvel::ApplyAnswerKeyFile(path.toStdString(), graded, &error));
    for (size_t i = 0; i < graded.size(); ++i) {
      QCOMPARE(dlg.m_questionsCopy[i].keyMask, graded[i].keyMask);
      QCOMPARE(dlg.m_questionsCopy[i].fullScore, graded[i].fullScore);
    }
  }

  void badFileChangesNothing_data() {
    QTest::addColumn<QString>("text");  // empty: no file at all
    QTest::addColumn<QString>("said");
    // Three good lines for four questions. The message has to name the 4, the number of questions
    // wanted.
    QTest::newRow("three lines for four questions") << "A 1 0 0\nB 1 0 0\nC 1 0 0\n"
                                                    << "4";
    QTest::newRow("a bad line") << "A 1 0 0\nB one 0 0\nC 1 0 0\nD 1 0 0\n"
                                << "bad.txt 第 2 行：";
    QTest::newRow("no file") << ""
                             << "missing.txt";
  }
  void badFileChangesNothing() {
    QFETCH(QString, text);
    QFETCH(QString, said);
    const QString path = dir_.filePath(text.isEmpty() ? "missing.txt" : "bad.txt");
    if (!text.isEmpty()) WriteText(path, text.toStdString());
    quorvel::QuestionList list = FourQuestions();
    list[0].keyMask = 1;
    list[0].fullScore = 1.5f;
    CAnserDlg dlg(list);
    dlg.show();
    ChooseFile(dlg, path);
    Press(dlg, "loadKeyButton");
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith("答案文件读取失败：") && messages_[0].contains(said),
             qPrintable(messages_[0]));
    for (int r = 0; r < 4; ++r) {
      // These are the rows of a newly opened dialog: empty answer and 1.0 full points, even for
      // question 1, whose key of A with 1.5 points is in the list but not shown in the grid.
      QCOMPARE(Row(Grid(dlg), r), (QStringList{QString::number(r + 1), "", "1.0", "0.0", "0.0"}));
    }
    CompareKeys(dlg.m_questionsCopy, {{1, 1.5f, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  }

  // The saved file holds the grid's rows with an answer and, for the others, the key in force;
  // loading it into a new dialog gives the same key back.
  void savedFileIsWhatFinishHandsBack() {
    quorvel::QuestionList list = FourQuestions();
    list[1].keyMask = 5;  // not shown in the grid, kept since its row stays empty
    list[1].fullScore = 1.5f;
    list[1].partialScore = 0.5f;
    CAnserDlg dlg(list);
    dlg.show();
    CComboListCtrl* grid = Grid(dlg);
    grid->SetCellText(0, CAnserDlg::kColAnswer, "B");
    grid->SetCellText(0, CAnserDlg::kColFull, "2.0");
    grid->SetCellText(3, CAnserDlg::kColAnswer, "AD");
    grid->SetCellText(3, CAnserDlg::kColWrong, "0.5");
    const QString path = dir_.filePath("saved.txt");
    ChooseFile(dlg, path);
    Press(dlg, "saveKeyButton");
    QVERIFY(messages_.isEmpty());
    // Row 1 comes from the grid. Row 2 is empty there, so its key in force is written: mask 5
    // gives "AC 1.5 0.5 0.0". Row 3 has neither and becomes "-" with zero points, not the 1.0 an
    // empty row displays. Row 4 had just its answer and wrong points set, so its full points are
    // the grid's preset 1.0.
    QCOMPARE(ReadText(path),
             std::string("# Answer key: one line per question in template order.\n"
                         "# answer letters (- for none), full points, partial points, wrong "
                         "points\n"
                         "B 2.0 0.0 0.0\n"
                         "AC 1.5 0.5 0.0\n"
                         "- 0.0 0.0 0.0\n"
                         "AD 1.0 0.0 0.5\n"));
    // Saving hands nothing back by itself.
    CompareKeys(dlg.m_questionsCopy,
                {{0, 0, 0, 0}, {5, 1.5f, 0.5f, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});

    // The second dialog starts without keys, so whatever it hands back must have come from the
    // file, including the "AC" that the first grid never showed.
    CAnserDlg again(FourQuestions());
    again.show();
    QVERIFY(again.LoadKeyFile(path));
    QTest::mouseClick(again.findChild<QToolButton*>(ControlName(CAnserDlg::kIdFinish)),
                      Qt::LeftButton);
    CompareKeys(again.m_questionsCopy,
                {{2, 2.0f, 0, 0}, {5, 1.5f, 0.5f, 0}, {0, 0, 0, 0}, {9, 1.0f, 0, 0.5f}});
  }

  // Enter and Esc on the key-file buttons neither press them nor end the dialog.
  void enterAndEscOnTheButtonsDoNothing() {
    CAnserDlg dlg(FourQuestions());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    int asked = 0;
    // Counts how often either button asks for a path. The empty path it returns stands for a
    // choice that was called off.
    auto count = [&asked](QWidget*) {
      ++asked;
      return QString();
    };
    dlg.SetKeyFileChoosers(count, count);
    for (const char* name : {"loadKeyButton", "saveKeyButton"}) {
      auto* b = dlg.findChild<QPushButton*>(name);
      b->setFocus();
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(b, key);
    }
    QCOMPARE(asked, 0);
    // Visibility is what shows that Esc did not close the dialog: QDialog::Rejected is 0 too, so
    // the result below could not tell a rejected dialog from one still open. It does rule out that
    // Enter accepted it.
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), 0);
  }

  // Form B chosen in the list, a key entered through the left panel, form A entered, B again:
  // each form's grid and key stay its own, and "完成设置" hands back both.
  void formsKeepTheirKeysApart() {
    CAnserDlg dlg(FourQuestions());
    dlg.show();
    auto* form = dlg.findChild<QComboBox*>(ControlName(CAnserDlg::kIdForm));
    QVERIFY(form);
    QVERIFY(!form->isVisible());  // one form: as the window always was
    dlg.SetFormCount(2);
    QVERIFY(form->isVisible());
    QCOMPARE(form->count(), 2);
    QCOMPARE(form->itemText(1), QString("B"));
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // sent by hand to act out a choice from the list.
    auto choose = [&](int f) {
      form->setCurrentIndex(f);
      emit form->activated(f);
    };
    // Clicks the check box of an option, 0 for A, by counting on from the id of A's box. A click
    // answers the current question and moves on to the next: below, click(0) and click(3) in a row
    // answer questions 1 and 2.
    auto click = [&](int option) {
      QTest::mouseClick(dlg.findChild<QCheckBox*>(ControlName(CAnserDlg::kIdOptionA + option)),
                        Qt::LeftButton);
    };
    auto* question = dlg.findChild<QComboBox*>(ControlName(CAnserDlg::kIdQuestion));
    CComboListCtrl* grid = Grid(dlg);
    choose(1);
    click(2);  // question 1 of form B: C
    QCOMPARE(grid->CellText(0, CAnserDlg::kColAnswer), QString("C"));
    choose(0);
    QCOMPARE(grid->CellText(0, CAnserDlg::kColAnswer), QString(""));
    // Back to question 1, since the click made for form B had moved the left panel on.
    question->setCurrentIndex(0);
    click(0);  // question 1 of form A: A
    click(3);  // question 2 of form A: D
    choose(1);
    QCOMPARE(Row(grid, 0), (QStringList{"1", "C", "1.0", "0.0", "0.0"}));
    QCOMPARE(grid->CellText(1, CAnserDlg::kColAnswer), QString(""));
    choose(0);
    QCOMPARE(grid->CellText(0, CAnserDlg::kColAnswer), QString("A"));
    QCOMPARE(grid->CellText(1, CAnserDlg::kColAnswer), QString("D"));
    choose(1);  // finished while form B is shown
    QTest::mouseClick(dlg.findChild<QToolButton*>(ControlName(CAnserDlg::kIdFinish)),
                      Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // m_questionsCopy holds form A's key although form B was on screen at the end. A is mask 1 and
    // D is mask 8; form B's C, mask 4, is found through FormKeys.
    QCOMPARE(dlg.m_questionsCopy[0].keyMask, 1);
    QCOMPARE(dlg.m_questionsCopy[1].keyMask, 8);
    const quorvel::ExamKeys keys = dlg.FormKeys();
    QCOMPARE(keys.forms.size(), size_t{2});
    QCOMPARE(keys.forms[1].form, 1);
    QCOMPARE(keys.forms[1].entries[0].keyMask, 4);
    QCOMPARE(keys.forms[1].entries[0].fullScore, 1.0f);
    QCOMPARE(keys.forms[1].entries[1].keyMask, 0);  // never entered
  }

  // A file of two forms, B given as a map and an order of options: loading fills both forms'
  // grids, saving writes both forms back with B's map.
  void keyFileFillsEveryForm() {
    const QString path = dir_.filePath("forms.txt");
    // The map lists, for each question of form B, the question of form A it repeats. B's question
    // 1 is A's question 4: D for 1 point. B's question 3 is A's question 2: B for 2 points.
    // "options 3 BADC" says that question 3 prints A's option B first, so the right letter there
    // becomes A.
    WriteText(path, "A 1 0 0\nB 2 0 0\nC 1 0 0\nD 1 0 0\n[form B]\nmap 4 3 2 1\noptions 3 BADC\n");
    CAnserDlg dlg(FourQuestions());
    dlg.SetFormCount(2);
    dlg.show();
    ChooseFile(dlg, path);
    Press(dlg, "loadKeyButton");
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("\n")));
    CComboListCtrl* grid = Grid(dlg);
    QCOMPARE(grid->CellText(0, CAnserDlg::kColAnswer), QString("A"));
    // The one grid shows one form at a time, so form B has to be brought up before its rows can be
    // read.
    dlg.ShowForm(1);
    QCOMPARE(Row(grid, 0), (QStringList{"1", "D", "1.0", "0.0", "0.0"}));
    QCOMPARE(Row(grid, 2), (QStringList{"3", "A", "2.0", "0.0", "0.0"}));  // A's B, options BADC
    const QString saved = dir_.filePath("saved.txt");
    ChooseFile(dlg, saved);
    Press(dlg, "saveKeyButton");
    quorvel::ExamKeys back;
    std::string error;
    QVERIFY2(quorvel::ReadExamKeysFile(saved.toStdString(), back, &error), error.c_str());
    QCOMPARE(back.forms.size(), size_t{2});
    // The map is written from 1 in the file and held from 0 in memory, so "4 3 2 1" reads back as
    // 3, 2, 1, 0. The entries are in each form's own letters: question 3 of form B has A, while
    // the question it repeats keeps B in form A.
    QCOMPARE(back.forms[1].questionMap, (std::vector<int>{3, 2, 1, 0}));
    QCOMPARE(quorvel::MaskToLetters(back.forms[1].entries[2].keyMask), std::string("A"));
    QCOMPARE(quorvel::MaskToLetters(back.forms[0].entries[1].keyMask), std::string("B"));
  }

  // Whatever is wrong with a key file, its message speaks the dialog's language throughout.
  void badFileIsSaidInTheDialogsLanguage_data() {
    QTest::addColumn<QString>("text");  // empty: no file at all
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::newRow("no file") << ""
                             << "missing.txt：打不开答案文件：文件不存在"
                             << "missing.txt: cannot open the answer key: the file does not exist";
    QTest::newRow("not letters")
        << "A 1 0 0\nE 1 0 0\n"
        << "bad.txt 第 2 行：“E”不是答案：请用字母 A 到 D，或用 - 表示没有答案"
        << "bad.txt, line 2: 'E' is not an answer: use the letters A to D, "
           "or - for none";
    QTest::newRow("letter twice") << "ABA 1 0 0\n"
                                  << "bad.txt 第 1 行：“ABA”里的字母 A 出现了两次"
                                  << "bad.txt, line 1: the letter A is given twice in 'ABA'";
    QTest::newRow("points not a number")
        << "A 1 x 0\n"
        << "bad.txt 第 1 行：部分分“x”不是数字，请写成 2、1.5 或 0.0 这样"
        << "bad.txt, line 1: the partial points 'x' are not a number such as 2, 1.5 or 0.0";
    QTest::newRow("negative points")
        << "A 1 0 -1\n"
        << "bad.txt 第 1 行：错误分“-1”是负数；请用 0 或更大的数"
        << "bad.txt, line 1: the wrong points '-1' are negative; use 0 "
           "or more";
    QTest::newRow("too few items")
        << "A 1 0\n"
        << "bad.txt 第 1 行：应有答案字母和三个分数（全对、部分、错误），如“AC 2.0 1.0 "
           "0.0”，却有 "
           "3 项"
        << "bad.txt, line 1: expected the answer letters and three points (full, partial, "
           "wrong), "
           "as in \"AC 2.0 1.0 0.0\", but found 3 item(s)";
    // The one line is well formed, so the count is what fails. That fault belongs to the file as a
    // whole, and the message carries no line number.
    QTest::newRow("lines for another template")
        << "A 1 0 0\n"
        << "bad.txt：答案文件有 1 行答案，而模板有 4 道题；请按模板的顺序每题写一行"
        << "bad.txt: the answer key has 1 answer line(s) but the template has 4 question(s); "
           "give "
           "one line per question, in template order";
    // What only a file of several forms can get wrong.
    const std::string formA = "A 1 0 0\nB 1 0 0\nC 1 0 0\nD 1 0 0\n";
    QTest::newRow("a form twice")
        << QString::fromStdString(formA + "[form B]\nmap 4 3 2 1\n[form B]\n")
        << "bad.txt 第 7 行：卷型写法有误：卷型 B 出现了两次"
        << "bad.txt, line 7: the forms are not written right: form B is given twice";
    QTest::newRow("a header written otherwise")
        << QString::fromStdString(formA + "[version B]\n")
        << "bad.txt 第 5 行：卷型写法有误：卷型的标题要写成“[form B]”，字母是 A 到 H 中的一个"
        << "bad.txt, line 5: the forms are not written right: a form header is written as "
           "\"[form B]\", with one of the letters A to H";
    QTest::newRow("a map naming a question twice")
        << QString::fromStdString(formA + "[form B]\nmap 1 1 2 3\n")
        << "bad.txt 第 6 行：卷型写法有误：卷型 B 的 map 把第 1 题列了两次；卷型 A 的每道题只列一次"
        << "bad.txt, line 6: the forms are not written right: the map of form B names question 1 "
           "twice; it lists each question of form A once";
    // The range named is A to C, matching the three letters given, although the question has four
    // options.
    QTest::newRow("options that are not each letter once")
        << QString::fromStdString(formA + "[form B]\noptions 2 ABA\n")
        << "bad.txt 第 6 行：卷型写法有误：选项“ABA”不是 A 到 C 每个字母各一次（按这个卷型印出卷型 "
           "A 的选项的顺序）"
        << "bad.txt, line 6: the forms are not written right: the options 'ABA' are not the "
           "letters A to C each once, in the order this form prints form A's options";
    QTest::newRow("another form's key lines")
        << QString::fromStdString(formA + "[form B]\nA 1 0 0\n")
        << "bad.txt 第 5 行：卷型写法有误：卷型 B 有 1 行答案，而卷型 A 有 4 行；每个卷型的题数一样"
        << "bad.txt, line 5: the forms are not written right: form B has 1 key line(s) but form A "
           "has 4; every form has as many questions";
  }
  void badFileIsSaidInTheDialogsLanguage() {
    QFETCH(QString, text);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    const QString path = dir_.filePath(text.isEmpty() ? "missing.txt" : "bad.txt");
    if (!text.isEmpty()) WriteText(path, text.toStdString());
    // A failed check returns from the test at once, so the language is put back by a destructor.
    // Without it, later tests that expect Chinese messages would fail as well.
    struct Restorer {
      ~Restorer() { quorvel::UseLanguage(quorvel::Language::kChinese); }
    } restore;
    for (const quorvel::Language language :
         {quorvel::Language::kChinese, quorvel::Language::kEnglish}) {
      // Switched before the dialog is built, so the dialog is created in the language under test.
      QVERIFY(quorvel::UseLanguage(language));
      messages_.clear();
      CAnserDlg dlg(FourQuestions());
      dlg.show();
      ChooseFile(dlg, path);
      Press(dlg, "loadKeyButton");
      QCOMPARE(messages_.size(), 1);
      // The path's folder is the test's own; what follows it is checked word for word.
      const QString said = messages_[0];
      const QString detail = said.mid(said.indexOf(QFileInfo(path).fileName()));
      if (language == quorvel::Language::kChinese) {
        QVERIFY2(said.startsWith("答案文件读取失败："), qPrintable(said));
        QCOMPARE(detail, chinese);
        // The file's name, letters it holds and the words of the file's own syntax.
        const QStringList allowed{"missing", "bad", "txt", "AC", "ABA", "form", "map"};
        // A second guard beside the exact comparison: Latin words outside the allowed list would
        // mean that untranslated text had slipped into the Chinese message.
        QVERIFY2(quorvel::testing::LatinWords(detail, allowed).isEmpty(), qPrintable(said));
      } else {
        QVERIFY2(said.startsWith("The answer key file could not be read: "), qPrintable(said));
        QCOMPARE(detail, english);
      }
    }
  }

  // A key file that cannot be written says why in the dialog's language (the system's reason
  // would be English in both).
  void unwritableFileIsSaid() {
    struct Restorer {
      ~Restorer() { quorvel::UseLanguage(quorvel::Language::kChinese); }
    } restore;
    // None of these folders exist under dir_, so the file cannot be created. The message must name
    // the whole folder path, which replaces %1 in the expected texts.
    const QString folder = dir_.filePath("no/such/folder");
    const std::pair<quorvel::Language, QString> told[] = {
        {quorvel::Language::kChinese, "答案文件保存失败：文件夹 %1 不存在"},
        {quorvel::Language::kEnglish,
         "The answer key file could not be saved: the folder %1 does "
         "not exist"}};
    for (const auto& [language, text] : told) {
      QVERIFY(quorvel::UseLanguage(language));
      messages_.clear();
      CAnserDlg dlg(FourQuestions());
      dlg.show();
      ChooseFile(dlg, folder + "/key.txt");
      Press(dlg, "saveKeyButton");
      // Comparing the whole list checks the exact wording and also that a failed save is reported
      // once.
      QCOMPARE(messages_, QStringList{text.arg(folder)});
    }
  }
};

// Returns qExec's result, which is 0 when every test passed and otherwise reflects the number of
// failures.
int RunKeyFileTest(int argc, char** argv) {
  KeyFileTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "key_file_test.moc"
