// Shows the answer settings window on a list of ten questions, for trying it out and for
// screenshots. --demo fills a few rows through the left panel first; --grab FILE saves a
// picture of the window as PNG and quits; --lang zh|en chooses the language (default: the
// desktop's).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "template/template_file.h"
#include "ui/answers/anser_dlg.h"
#include "ui/i18n/language.h"
#include "ui/program_options/program_options.h"
#include "ui/widgets/control_ids.h"

namespace {

constexpr int kGrabDelayMs = 500;  // time for the window to be laid out and painted

quorvel::QuestionList TenQuestions() {
  quorvel::QuestionList list(10);
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].name = quorvel::kQuestionKeyword + std::to_string(i + 1);
    list[i].optionCount = 4;
    list[i].bubbles.resize(4);
  }
  return list;
}

// What a teacher does first: single-choice keys for questions 1 to 3, then a multiple-choice key.
void FillSomeRows(CAnserDlg& dlg) {
  auto check = [&](int letter) {
    dlg.findChild<QCheckBox*>(ControlName(CAnserDlg::kIdOptionA + letter))->click();
  };
  check(1);
  check(3);
  check(0);
  auto* type = dlg.findChild<QComboBox*>(ControlName(CAnserDlg::kIdType));
  type->setCurrentIndex(1);
  emit type->activated(1);
  dlg.findChild<QComboBox*>(ControlName(CAnserDlg::kIdPartialScore))->setCurrentIndex(1);
  check(0);
  check(2);
  dlg.findChild<QToolButton*>(ControlName(CAnserDlg::kIdSync))->click();
}

// Saves a picture of the window once it has been shown, then closes it. Returns
// the exit code: 0 when the picture was saved.
int GrabAndQuit(CAnserDlg& dlg, const QString& file) {
  QTimer::singleShot(kGrabDelayMs, &dlg, [&] {
    const bool saved = dlg.grab().save(file, "PNG");
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "cannot save",
                 qPrintable(file));
    dlg.done(saved ? QDialog::Accepted : QDialog::Rejected);
  });
  return dlg.exec() == QDialog::Accepted ? 0 : 1;
}

// Runs the window until it is closed and prints what "完成设置" wrote into the question records.
int RunAndReport(CAnserDlg& dlg) {
  const int result = dlg.exec();
  std::printf("%s\n", result == QDialog::Accepted ? "accepted" : "rejected");
  if (result != QDialog::Accepted) return 0;
  for (size_t i = 0; i < dlg.m_questionsCopy.size(); ++i) {
    const quorvel::QuestionItem& q = dlg.m_questionsCopy[i];
    std::printf("%zu key=%d full=%.1f partial=%.1f wrong=%.1f\n", i + 1, q.keyMask, q.fullScore,
                q.partialScore, q.wrongScore);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* program = "quorvel-answers-preview";
  quorvel::ProgramOptions options(program,
                                  "quorvel-answers-preview [--demo] [--grab FILE] [--lang zh|en]");
  options.Add(QCommandLineOption(QStringLiteral("demo"),
                                 QStringLiteral("fill a few rows through the left panel first")));
  options.Add(QCommandLineOption(QStringLiteral("grab"),
                                 QStringLiteral("save a picture of the window as PNG and quit"),
                                 QStringLiteral("FILE")),
              QStringLiteral("a file"));
  options.Add(QCommandLineOption(QStringLiteral("lang"),
                                 QStringLiteral("the language of the window (default: the "
                                                "desktop's)"),
                                 QStringLiteral("zh|en")),
              QStringLiteral("zh or en"));
  QString why;
  if (!options.Parse(app.arguments(), &why)) {
    std::fprintf(stderr, "%s", qPrintable(options.Refusal(why)));
    return quorvel::kExitBadCommandLine;
  }
  if (options.helpAsked()) {
    std::printf("%s", qPrintable(options.Help()));
    return 0;
  }
  quorvel::Language language = quorvel::Language::kEnglish;
  if (!quorvel::ChooseLanguage(options.isSet(QStringLiteral("lang")),
                               options.value(QStringLiteral("lang")), language, &why)) {
    std::fprintf(stderr, "%s", qPrintable(options.Refusal(why)));
    return quorvel::kExitBadCommandLine;
  }
  if (!quorvel::UseLanguage(language)) {
    std::fprintf(stderr, "%s: the English translation is missing\n", program);
    return 1;
  }
  CAnserDlg dlg(TenQuestions(), nullptr);
  if (options.isSet(QStringLiteral("demo"))) FillSomeRows(dlg);
  const QString grabFile = options.value(QStringLiteral("grab"));
  return grabFile.isEmpty() ? RunAndReport(dlg) : GrabAndQuit(dlg, grabFile);
}
