// The answer settings window in English: every text translated and none cut by its control.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "tests/i18n/fit_check.h"
#include "ui/answers/anser_dlg.h"
#include "ui/i18n/language.h"
#include "ui/widgets/dialog_units.h"

namespace {

using quorvel::Language;
using quorvel::testing::ChineseTexts;
using quorvel::testing::CutTexts;

quorvel::QuestionList Questions(int n) {
  quorvel::QuestionList list(static_cast<size_t>(n));
  for (quorvel::QuestionItem& q : list) {
    q.optionCount = 4;
    q.bubbles.resize(4);
  }
  return list;
}

class AnswerDialogFitTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { QVERIFY(quorvel::UseLanguage(Language::kEnglish)); }
  void cleanup() { quorvel::UseLanguage(Language::kChinese); }

  void english_texts_fit_their_controls() {
    CAnserDlg dlg(Questions(20));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QStringList chinese = ChineseTexts(dlg);
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
    const QStringList cuts = CutTexts(dlg);
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Answer Settings"));
  }

  // Without a translation the window keeps its Chinese texts: the language really switches.
  void chinese_keeps_the_source_texts() {
    QVERIFY(quorvel::UseLanguage(Language::kChinese));
    CAnserDlg dlg(Questions(3));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("答案设置"));
    QVERIFY(!ChineseTexts(dlg).isEmpty());
  }

  // The checker itself: a text made too long for each kind of control is reported.
  void checker_reports_cut_texts_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("label") << "label";
    QTest::newRow("button") << "button";
    QTest::newRow("button with its icon beside the text") << "icon button";
    QTest::newRow("check box") << "check";
    QTest::newRow("group box") << "group";
    QTest::newRow("drop-down entry") << "combo";
    QTest::newRow("wrapped label") << "wrapped";
  }
  void checker_reports_cut_texts() {
    QFETCH(QString, kind);
    QWidget window;
    window.setFont(DialogFont(8));
    window.resize(400, 300);
    const QString longText = QStringLiteral("Start reading the answer sheets");
    QWidget* control = nullptr;
    int narrowWidth = 60;
    if (kind == "label") control = new QLabel(longText, &window);
    if (kind == "button") {
      auto* b = new QToolButton(&window);
      b->setText(longText);
      control = b;
    }
    if (kind == "icon button") {
      // Wide enough for the text alone, not for the icon beside it as well.
      auto* b = new QToolButton(&window);
      QPixmap icon(32, 32);
      icon.fill(Qt::blue);
      b->setIcon(QIcon(icon));
      b->setIconSize(icon.size());
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      b->setText(longText);
      control = b;
      narrowWidth = QFontMetrics(b->font()).horizontalAdvance(longText) + 8;
    }
    if (kind == "check") control = new QCheckBox(longText, &window);
    if (kind == "group") control = new QGroupBox(longText, &window);
    if (kind == "combo") {
      auto* c = new QComboBox(&window);
      c->addItems({"A", longText});
      control = c;
    }
    if (kind == "wrapped") {
      auto* l = new QLabel(longText, &window);
      l->setWordWrap(true);
      control = l;
    }
    QVERIFY(control);
    control->setGeometry(10, 10, 300, 60);  // wide enough for the text: nothing reported
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(CutTexts(window), QStringList());
    control->setGeometry(10, 10, narrowWidth, 20);
    QVERIFY(!CutTexts(window).isEmpty());
  }
};

}  // namespace

QTEST_MAIN(AnswerDialogFitTest)

#include "answer_dialog_fit_test.moc"
