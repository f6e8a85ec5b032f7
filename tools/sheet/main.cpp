// quorvel-sheet: makes a printable answer sheet and its template (picture and template file),
// and, given the answers, the answer-key file for the batch grader.
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#include "sheet/render/sheet_renderer.h"
#include "sheet/sheet_layout.h"
#include "template/answer_key_text.h"

namespace {

using namespace quorvel::sheet;

constexpr int kUsageError = 2;
constexpr int kWriteError = 1;

int Usage(const std::string& text) {
  std::fprintf(stderr, "quorvel-sheet: %s (see --help)\n", text.c_str());
  return kUsageError;
}

bool ReadInt(const QString& text, int& value) {
  bool ok = false;
  value = text.toInt(&ok);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // A command-line tool: draw offscreen unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("quorvel-sheet"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Makes an answer sheet for Quorvel: BASE.pdf and BASE.png to print, the template picture "
      "BASE.jpg and its template file BASE.jpg.dat to load in Quorvel."));
  parser.addHelpOption();
  const QCommandLineOption questions({"n", "questions"}, "Number of questions (default 20).", "N",
                                     "20");
  const QCommandLineOption options({"k", "options"}, "Options per question, 2 to 4 (default 4).",
                                   "K", "4");
  const QCommandLineOption title({"t", "title"}, "Title printed at the top.", "TEXT");
  const QCommandLineOption paper({"p", "paper"}, "Paper: a4 or letter (default a4).", "PAPER",
                                 "a4");
  const QCommandLineOption out({"o", "out"}, "Base name of the files written (default sheet).",
                               "BASE", "sheet");
  const QCommandLineOption dpi("dpi", "Resolution of the PNG (default 300).", "DPI", "300");
  const QCommandLineOption answers(
      "answers", "The key, \"A,C,BD,-\" or \"ACDB\" (one letter per question); with --key-out.",
      "LIST");
  const QCommandLineOption points("points",
                                  "Points of every question: FULL[,PARTIAL[,WRONG]] "
                                  "(default 1,0,0).",
                                  "P", "1,0,0");
  const QCommandLineOption keyOut("key-out", "Write the answer-key file for quorvel-grade.",
                                  "FILE");
  parser.addOptions({questions, options, title, paper, out, dpi, answers, points, keyOut});
  parser.process(app);
  if (!parser.positionalArguments().isEmpty()) return Usage("unexpected argument");

  SheetOptions sheet;
  if (!ReadInt(parser.value(questions), sheet.questions)) return Usage("bad --questions");
  if (!ReadInt(parser.value(options), sheet.options)) return Usage("bad --options");
  sheet.title = parser.value(title).toStdString();
  const QString paperName = parser.value(paper).toLower();
  if (paperName == "letter") {
    sheet.paper = Paper::kLetter;
  } else if (paperName != "a4") {
    return Usage("--paper is a4 or letter");
  }
  bool dpiOk = false;
  const double pngDpi = parser.value(dpi).toDouble(&dpiOk);
  if (!dpiOk || pngDpi < 50.0 || pngDpi > 1200.0) return Usage("--dpi must be 50 to 1200");
  if (parser.isSet(answers) != parser.isSet(keyOut)) {
    return Usage("--answers and --key-out go together");
  }

  std::string error;
  const std::optional<SheetLayout> layout = MakeLayout(sheet, &error);
  if (!layout) return Usage(error);

  std::string keyText;
  if (parser.isSet(answers)) {
    std::vector<int> masks;
    Points pts;
    if (!ParseAnswerList(parser.value(answers).toStdString(), sheet.questions, sheet.options, masks,
                         &error) ||
        !ParsePoints(parser.value(points).toStdString(), pts, &error)) {
      return Usage(error);
    }
    keyText = AnswerKeyText(masks, pts);
  }

  const QString base = parser.value(out);
  if (!WritePdf(*layout, base + ".pdf", &error) ||
      !WritePng(*layout, base + ".png", pngDpi, &error) ||
      !WriteTemplate(*layout, base + ".jpg", &error)) {
    std::fprintf(stderr, "quorvel-sheet: %s\n", error.c_str());
    return kWriteError;
  }
  if (parser.isSet(keyOut)) {
    QFile key(parser.value(keyOut));
    if (!key.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
        key.write(keyText.data(), static_cast<qint64>(keyText.size())) !=
            static_cast<qint64>(keyText.size()) ||
        !key.flush()) {
      std::fprintf(stderr, "quorvel-sheet: cannot write %s\n", qPrintable(key.fileName()));
      return kWriteError;
    }
  }
  const QString b = base;
  std::printf("%s.pdf, %s.png: the sheet to print (%s landscape)\n", qPrintable(b), qPrintable(b),
              sheet.paper == Paper::kLetter ? "Letter" : "A4");
  std::printf(
      "%s.jpg, %s.jpg.dat: the template to load (%d questions, %d options, windows "
      "%d x %d)\n",
      qPrintable(b), qPrintable(b), sheet.questions, sheet.options, layout->windowWidth,
      layout->windowHeight);
  if (parser.isSet(keyOut)) std::printf("%s: the answer key\n", qPrintable(parser.value(keyOut)));
  return EXIT_SUCCESS;
}
