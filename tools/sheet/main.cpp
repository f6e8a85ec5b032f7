// quorvel-sheet: makes a printable answer sheet and its template (picture and template file),
// and, given the answers, the answer-key file for the batch grader. With a roster it prints one
// sheet per student with the name and the student number filled in. With forms it prints a form
// block, for exams handed out in several versions, and can fill each sheet's form in.
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "results/book.h"
#include "results/roster.h"
#include "sheet/render/sheet_renderer.h"
#include "sheet/sheet_layout.h"
#include "template/answer_key_text.h"
#include "tools/output/standard_output.h"
#include "ui/program_options/program_options.h"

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
  // With a roster: BASE.pdf holds their pages, BASE-ID.png each. Only the entries are kept; each
  // student's page is laid out, drawn and dropped in turn.
  std::vector<quorvel::results::RosterEntry> students;
  std::optional<std::string> book;  // a results book to import the roster into as well
  int batchForm = -1;               // the form filled on every sheet (0 = A); -1: none
  std::vector<int> studentForms;    // with a roster and forms: each student's form, in order
};

// Reads the class list; on failure `error` names every bad line ("FILE:LINE: ...").
bool ReadRoster(const std::string& path, std::vector<quorvel::results::RosterEntry>& students,
                std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  quorvel::results::RosterParse parsed = quorvel::results::ParseRoster(text);
  if (!parsed.ok) {
    *error = quorvel::results::RosterErrorText(path, parsed.errors);
    if (!error->empty() && error->back() == '\n') error->pop_back();
    return false;
  }
  if (parsed.entries.empty()) {
    *error = path + ": the roster lists no student";
    return false;
  }
  students = std::move(parsed.entries);
  return true;
}

int LongestNumber(const std::vector<quorvel::results::RosterEntry>& students) {
  size_t longest = 0;
  for (const auto& s : students) longest = std::max(longest, s.number.size());
  return static_cast<int>(std::min<size_t>(longest, kMaxIdDigits + 1));  // too long: refused later
}

// The form index of a letter A to D ("b" too); -1 for anything else.
int FormOfLetter(const QString& text) {
  const QString letter = text.trimmed().toUpper();
  if (letter.size() != 1) return -1;
  const int form = letter[0].unicode() - 'A';
  return form >= 0 && form < quorvel::kMaxForms ? form : -1;
}

// The form list of --forms: "A,B", "A,B,C" or "A,B,C,D" (any case), the letters from A in order.
// Returns the number of forms, 0 when the list is not one of these.
int ReadFormList(const QString& text) {
  const QStringList letters = text.split(',');
  if (letters.size() < quorvel::kMinForms || letters.size() > quorvel::kMaxForms) return 0;
  for (int i = 0; i < letters.size(); ++i) {
    if (FormOfLetter(letters[i]) != i) return 0;
  }
  return static_cast<int>(letters.size());
}

// Each roster student's form: the roster's form column where it gives one, else the forms in
// turn (A, B, ... by the student's place in the list). Errors name the line of a form that is
// not on the sheet.
bool StudentForms(const std::string& path, SheetJob& job, std::string* error) {
  std::string bad;
  job.studentForms.clear();
  for (size_t i = 0; i < job.students.size(); ++i) {
    const auto& s = job.students[i];
    int form = static_cast<int>(i % static_cast<size_t>(job.sheet.forms));
    if (!s.form.empty()) {
      form = FormOfLetter(QString::fromStdString(s.form));
      if (form < 0 || form >= job.sheet.forms) {
        bad += (bad.empty() ? "" : "\n") + path + ":" + std::to_string(s.line) + ": the form \"" +
               s.form + "\" is not on this sheet, which has forms A to " +
               std::string(1, quorvel::FormLetter(job.sheet.forms - 1));
      }
    }
    job.studentForms.push_back(form);
  }
  if (!bad.empty()) *error = bad;
  return bad.empty();
}

// The page of one roster student (the i-th): the blank layout with the name printed and the
// number filled, and the student's form when the sheet has forms.
std::optional<SheetLayout> StudentPage(const SheetJob& job, size_t i, std::string* why) {
  const quorvel::results::RosterEntry& s = job.students[i];
  std::optional<SheetLayout> page = StudentSheet(job.layout, s.number, s.name, s.className, why);
  if (page && i < job.studentForms.size()) page = FormFilledSheet(*page, job.studentForms[i], why);
  return page;
}

// Whether every student's page can be made (the number fits the sheet's block), before anything
// is written; errors name the line. The pages themselves are made again as they are written.
bool CheckStudentPages(const std::string& path, const SheetJob& job, std::string* error) {
  std::string bad;
  for (size_t i = 0; i < job.students.size(); ++i) {
    const auto& s = job.students[i];
    std::string why;
    if (!StudentPage(job, i, &why)) {
      bad += (bad.empty() ? "" : "\n") + path + ":" + std::to_string(s.line) + ": " + why;
    }
  }
  if (!bad.empty()) *error = bad;
  return bad.empty();
}

// Reads the command line into job; on a usage error returns false with error saying what.
// Points are read with "." as the decimal point whatever the locale, which QGuiApplication has
// taken from the environment.
bool ParseOptions(const QGuiApplication& app, SheetJob& job, std::string* error) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Makes an answer sheet for Quorvel: BASE.pdf and BASE.png to print, the template picture "
      "BASE.jpg and its template file BASE.jpg.dat to load in Quorvel. With --roster, BASE.pdf "
      "holds one "
      "page per student and BASE-ID.png shows each."));
  const QCommandLineOption help = parser.addHelpOption();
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
  const QCommandLineOption idDigits(
      "id-digits",
      "Digits of the student-number block, 0 to 10 (default 0: no block; with --roster, the "
      "longest number's).",
      "N");
  const QCommandLineOption roster(
      "roster",
      "A class list, CSV in UTF-8 with the header id,name[,class]: one sheet per student with the "
      "name printed and the number filled in.",
      "FILE.csv");
  const QCommandLineOption book(
      "book",
      "With --roster: import the class list into this results book too (made when missing), so "
      "that the graded sheets show the names without importing it again.",
      "FILE");
  const QCommandLineOption forms(
      "forms",
      "Print a form block (卷型 Form) beside the number block for an exam given in several "
      "versions: \"A,B\", \"A,B,C\" or \"A,B,C,D\". With --roster each student's form is "
      "filled in: the roster's form column, or else the forms in turn.",
      "LIST");
  const QCommandLineOption form("form", "With --forms: fill this form in on every sheet.",
                                "LETTER");
  const QCommandLineOption orientation(
      "orientation-mark",
      "Print a small solid square inside the square's top-right corner, by which the reader tells "
      "a sheet turned by 180 degrees.");
  parser.addOptions({questions, options, title, paper, out, dpi, answers, points, keyOut, idDigits,
                     roster, book, forms, form, orientation});
  auto fail = [&](const std::string& text) {
    *error = text;
    return false;
  };
  if (!parser.parse(app.arguments())) return fail(parser.errorText().toStdString());
  if (parser.isSet(help)) parser.showHelp(0);
  if (!parser.positionalArguments().isEmpty()) return fail("unexpected argument");
  // A whole number from low to high; false, with the reason in error, for any other text.
  const auto whole = [&](const QCommandLineOption& option, int low, int high, int& into) {
    long long value = into;
    QString why;
    if (!quorvel::WholeNumberOf(parser, option, low, high, value, &why)) {
      return fail(why.toStdString());
    }
    into = static_cast<int>(value);
    return true;
  };
  if (!whole(questions, 1, 1000, job.sheet.questions)) return false;
  if (!whole(options, 2, 4, job.sheet.options)) return false;
  job.sheet.title = parser.value(title).toStdString();
  if (parser.isSet(orientation)) job.sheet.orientationMark = OrientationMarkPrint::kPrinted;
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
  if (!whole(idDigits, 0, kMaxIdDigits, job.sheet.idDigits)) return false;
  if (parser.isSet(roster)) {
    if (!ReadRoster(parser.value(roster).toStdString(), job.students, error)) return false;
    if (!parser.isSet(idDigits)) job.sheet.idDigits = LongestNumber(job.students);
  }
  if (parser.isSet(forms)) {
    job.sheet.forms = ReadFormList(parser.value(forms));
    if (job.sheet.forms == 0) return fail("--forms is A,B or A,B,C or A,B,C,D");
  }
  if (parser.isSet(form)) {
    if (!parser.isSet(forms)) return fail("--form goes with --forms");
    if (parser.isSet(roster))
      return fail(
          "--form fills every sheet alike; with --roster give the "
          "forms in the roster's form column");
    job.batchForm = FormOfLetter(parser.value(form));
    if (job.batchForm < 0 || job.batchForm >= job.sheet.forms) {
      return fail("--form is one of the letters of --forms");
    }
  }
  if (parser.isSet(book)) {
    if (!parser.isSet(roster)) return fail("--book goes with --roster");
    if (parser.value(book).isEmpty()) return fail("--book needs a file");
    job.book = parser.value(book).toStdString();
  }
  const std::optional<SheetLayout> layout = MakeLayout(job.sheet, error);
  if (!layout) return false;
  job.layout = *layout;
  if (job.sheet.forms > 0 && !job.students.empty() &&
      !StudentForms(parser.value(roster).toStdString(), job, error)) {
    return false;
  }
  if (!CheckStudentPages(parser.value(roster).toStdString(), job, error)) return false;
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
// The PNG of one roster student's sheet: BASE-NUMBER.png.
QString StudentPng(const QString& base, const quorvel::results::RosterEntry& s) {
  return base + "-" + QString::fromStdString(s.number) + ".png";
}

// The printable sheets: the blank one, or one page per roster student.
bool WriteSheets(const SheetJob& job, std::string* error) {
  const QString& b = job.base;
  if (job.students.empty()) {
    // The template stays blank; only the printed sheet carries the batch's form.
    std::optional<SheetLayout> printed = job.layout;
    if (job.batchForm >= 0) printed = FormFilledSheet(job.layout, job.batchForm, error);
    return printed && WritePdf(*printed, b + ".pdf", error) &&
           WritePng(*printed, b + ".png", job.pngDpi, error);
  }
  // Page by page: each student's layout is made, drawn into the PDF and its PNG, and dropped.
  std::unique_ptr<PdfPageWriter> pdf;
  for (size_t i = 0; i < job.students.size(); ++i) {
    const std::optional<SheetLayout> page = StudentPage(job, i, error);
    if (!page) return false;  // checked before: does not happen
    if (!pdf && !(pdf = PdfPageWriter::Open(*page, b + ".pdf", error))) return false;
    if (!WritePng(*page, StudentPng(b, job.students[i]), job.pngDpi, error) ||
        !pdf->Add(*page, error)) {
      return false;
    }
  }
  return pdf->Finish(error);
}

// Puts the roster into the results book; prints what changed there.
bool ImportIntoBook(const SheetJob& job, std::string* error) {
  std::unique_ptr<quorvel::results::Book> book =
      quorvel::results::Book::Open(*job.book, quorvel::results::BookMode::kWrite, error);
  if (!book) return false;
  quorvel::results::RosterImport result;
  if (!quorvel::results::ImportRoster(*book, job.students, result, error)) return false;
  std::printf("%s: roster imported, %d student(s) added, %d changed, %d unchanged\n",
              job.book->c_str(), result.added, result.updated, result.unchanged);
  return true;
}

int Run(const SheetJob& job) {
  const QString& b = job.base;
  std::string error;
  if (!WriteSheets(job, &error) || !WriteTemplate(job.layout, b + ".jpg", &error) ||
      (job.keyOut && !WriteKey(*job.keyOut, job.keyText, &error))) {
    std::fprintf(stderr, "quorvel-sheet: %s\n", error.c_str());
    return kWriteError;
  }
  const char* paperName = job.sheet.paper == Paper::kLetter ? "Letter" : "A4";
  if (job.students.empty()) {
    std::printf("%s.pdf, %s.png: the sheet to print (%s landscape)\n", qPrintable(b), qPrintable(b),
                paperName);
  } else {
    std::printf("%s.pdf: %zu sheet(s) to print, one per student (%s landscape)\n", qPrintable(b),
                job.students.size(), paperName);
    std::printf("%s .. %s: the same sheets as pictures\n",
                qPrintable(StudentPng(b, job.students.front())),
                qPrintable(StudentPng(b, job.students.back())));
  }
  std::printf(
      "%s.jpg, %s.jpg.dat: the template to load (%d questions, %d options, windows "
      "%d x %d)\n",
      qPrintable(b), qPrintable(b), job.sheet.questions, job.sheet.options, job.layout.windowWidth,
      job.layout.windowHeight);
  if (job.sheet.idDigits > 0) {
    std::printf("student-number block: %d digit(s)\n", job.sheet.idDigits);
  }
  if (job.sheet.forms > 0) {
    std::printf("form block: forms A to %c", quorvel::FormLetter(job.sheet.forms - 1));
    if (job.batchForm >= 0) {
      std::printf(", form %c filled in on every sheet", quorvel::FormLetter(job.batchForm));
    } else if (!job.students.empty()) {
      std::printf(", each student's form filled in");
    }
    std::printf("\n");
  }
  if (job.keyOut) std::printf("%s: the answer key\n", qPrintable(*job.keyOut));
  if (job.book && !ImportIntoBook(job, &error)) {
    std::fprintf(stderr, "quorvel-sheet: %s\n", error.c_str());
    return kWriteError;
  }
  // The files are written; the list of them must reach standard output too.
  return quorvel::tools::StandardOutputLost("quorvel-sheet") ? kWriteError : EXIT_SUCCESS;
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
