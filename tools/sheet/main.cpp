// quorvel-sheet: makes a printable answer sheet and its template (picture and template file),
// and, given the answers, the answer-key file for the batch grader.
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "sheet/render/sheet_renderer.h"
#include "sheet/sheet_layout.h"
#include "template/answer_key_text.h"

namespace {

using namespace quorvel::sheet;

constexpr int kUsageError = 2;
constexpr int kWriteError = 1;
constexpr double kMinDpi = 50.0;
constexpr double kMaxDpi = 1200.0;

// What to make, as the command line asks for it.
struct SheetJob {
  SheetOptions sheet;
  SheetLayout layout;
  QString base;  // the files written are base.pdf, base.png, base.jpg(.dat)
  double pngDpi = 300.0;
  std::optional<QString> keyOut;  // with the text of the answer key to write there
  std::string keyText;
};

bool ReadInt(const QString& text, int& value) {
  bool ok = false;
  value = text.toInt(&ok);
  return ok;
}

// Reads the command line into job; on a usage error returns false with error saying what.
// Points are read with "." as the decimal point whatever the locale, which QGuiApplication has
// taken from the environment.
bool ParseOptions(const QGuiApplication& app, SheetJob& job, std::string* error) {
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
                                  "Points of every question: FULL[,PARTIAL[,WRONG]], with \".\" "
                                  "as the decimal point (default 1,0,0).",
                                  "P", "1,0,0");
  const QCommandLineOption keyOut("key-out", "Write the answer-key file for quorvel-grade.",
                                  "FILE");
  parser.addOptions({questions, options, title, paper, out, dpi, answers, points, keyOut});
  parser.process(app);

  auto fail = [&](const std::string& text) {
    *error = text;
    return false;
  };
  if (!parser.positionalArguments().isEmpty()) return fail("unexpected argument");
  if (!ReadInt(parser.value(questions), job.sheet.questions)) return fail("bad --questions");
  if (!ReadInt(parser.value(options), job.sheet.options)) return fail("bad --options");
  job.sheet.title = parser.value(title).toStdString();
  const QString paperName = parser.value(paper).toLower();
  if (paperName == "letter") {
    job.sheet.paper = Paper::kLetter;
  } else if (paperName != "a4") {
    return fail("--paper is a4 or letter");
  }
  bool dpiOk = false;
  job.pngDpi = parser.value(dpi).toDouble(&dpiOk);  // QString reads "." in every locale
  if (!dpiOk || job.pngDpi < kMinDpi || job.pngDpi > kMaxDpi) {
    return fail("--dpi must be 50 to 1200");
  }
  if (parser.isSet(answers) != parser.isSet(keyOut)) {
    return fail("--answers and --key-out go together");
  }
  const std::optional<SheetLayout> layout = MakeLayout(job.sheet, error);
  if (!layout) return false;
  job.layout = *layout;
  job.base = parser.value(out);
  if (parser.isSet(answers)) {
    std::vector<int> masks;
    quorvel::QuestionPoints pts;
    if (!quorvel::ParseAnswerList(parser.value(answers).toStdString(), job.sheet.questions,
                                  job.sheet.options, masks, error) ||
        !quorvel::ParsePointsList(parser.value(points).toStdString(), pts, error)) {
      return false;
    }
    job.keyOut = parser.value(keyOut);
    job.keyText = quorvel::AnswerKeyText(masks, pts);
  }
  return true;
}

bool WriteKey(const QString& path, const std::string& text, std::string* error) {
  QFile key(path);
  if (!key.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
      key.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !key.flush()) {
    *error = "cannot write " + path.toStdString();
    return false;
  }
  return true;
}

// Writes the sheet, its template and the key, then says what was written.
int Run(const SheetJob& job) {
  const QString& b = job.base;
  std::string error;
  if (!WritePdf(job.layout, b + ".pdf", &error) ||
      !WritePng(job.layout, b + ".png", job.pngDpi, &error) ||
      !WriteTemplate(job.layout, b + ".jpg", &error) ||
      (job.keyOut && !WriteKey(*job.keyOut, job.keyText, &error))) {
    std::fprintf(stderr, "quorvel-sheet: %s\n", error.c_str());
    return kWriteError;
  }
  std::printf("%s.pdf, %s.png: the sheet to print (%s landscape)\n", qPrintable(b), qPrintable(b),
              job.sheet.paper == Paper::kLetter ? "Letter" : "A4");
  std::printf(
      "%s.jpg, %s.jpg.dat: the template to load (%d questions, %d options, windows "
      "%d x %d)\n",
      qPrintable(b), qPrintable(b), job.sheet.questions, job.sheet.options, job.layout.windowWidth,
      job.layout.windowHeight);
  if (job.keyOut) std::printf("%s: the answer key\n", qPrintable(*job.keyOut));
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  // A command-line tool: draw offscreen unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("quorvel-sheet"));
  SheetJob job;
  std::string error;
  if (!ParseOptions(app, job, &error)) {
    std::fprintf(stderr, "quorvel-sheet: %s (see --help)\n", error.c_str());
    return kUsageError;
  }
  return Run(job);
}
