#include "tools/results/commands.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "results/csv_export.h"
#include "results/exams.h"
#include "results/item_analysis.h"
#include "results/roster.h"
#include "results/score_table.h"
#include "results/sheets.h"
#include "results/xlsx_export.h"
#include "template/answer_key.h"
#include "template/answer_letters.h"

#if defined(QUORVEL_RESULTS_REPORT)
#include <QGuiApplication>
#include <QLocale>

#include "ui/i18n/language.h"

#include "results/report/exam_report.h"
#include "results/report/handouts.h"
#include "results/report/page_text.h"
#endif

namespace quorvel::results::tool {

namespace {

constexpr double kPictureDpi = 150.0;  // a report's first page as a picture

int Fail(const std::string& message) {
  std::cerr << kProgram << ": " << message << "\n";
  return kExitFailed;
}

int BadInput(const std::string& message) {
  std::cerr << kProgram << ": " << message << "\n";
  return kExitUsage;
}

// Opens the book; prints why not and sets `code` when it cannot be opened.
std::unique_ptr<Book> OpenBook(const std::string& path, BookMode mode, int& code) {
  std::string error;
  BookFailure failure;
  std::unique_ptr<Book> book = Book::Open(path, mode, &error, &failure);
  if (!book) {
    // No book, or a new one named in a missing folder: most likely a mistyped name.
    const bool missing =
        failure.problem == BookProblem::kNoBookHere || failure.problem == BookProblem::kNoFolder;
    code = missing ? BadInput(error) : Fail(error);
  } else if (!book->note().empty()) {
    std::cerr << kProgram << ": note: " << book->note() << "\n";
  }
  return book;
}

// Opens the book (for reading unless `mode` says otherwise) and finds the exam; sets `code`
// when either fails.
std::unique_ptr<Book> OpenExamOf(const std::string& path, const std::string& name, Exam& exam,
                                 int& code, BookMode mode = BookMode::kRead) {
  std::unique_ptr<Book> book = OpenBook(path, mode, code);
  if (!book) return nullptr;
  std::string error;
  const Found found = FindExam(*book, name, exam, &error);
  if (found == Found::kYes) return book;
  code = found == Found::kNo ? BadInput(error) : Fail(error);
  return nullptr;
}

std::string Fixed(double v, int decimals) {
  char text[64];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(text, end) : "?";
}

std::string Optional(const std::optional<double>& v, int decimals) {
  return v ? Fixed(*v, decimals) : "-";
}

std::string Percent(double share) {
  return Fixed(share * 100.0, 0) + "%";
}

const char* ReviewText(Review r) {
  switch (r) {
    case Review::kAsRead:
      return "as read";
    case Review::kConfirmed:
      return "confirmed";
    case Review::kCorrected:
      return "corrected";
  }
  return "?";
}

// The marks of a sheet, "A B - CD", with "?" after an uncertain question and "(was X)" after a
// corrected one.
std::string MarksText(const SheetRecord& s) {
  std::string text;
  for (const AnswerRecord& a : s.answers) {
    if (!text.empty()) text += ' ';
    text += MaskToLettersOrDash(a.markedMask);
    if (a.uncertain) text += '?';
    if (a.readMask != a.markedMask) text += "(was " + MaskToLettersOrDash(a.readMask) + ")";
  }
  return text;
}

std::string KeyText(const ExamKey& key) {
  std::string text;
  for (size_t q = 0; q < key.questions.size(); ++q) {
    const KeyQuestion& k = key.questions[q];
    text += "  " + std::to_string(q + 1) + "\t" + MaskToLettersOrDash(k.keyMask) + "\t" +
            FormatGradebookPoints(k.fullPoints) + " " + FormatGradebookPoints(k.partialPoints) +
            " " + FormatGradebookPoints(k.wrongPoints);
    if (key.form != 0) {
      text += "\t" + std::to_string(BaseQuestionOf(key, q) + 1) + "\t" +
              (k.optionOrder.empty() ? std::string("-") : k.optionOrder);
    }
    text += "\n";
  }
  return text;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local));
}

// An exam's scores and their analysis, with the open book they came from.
struct Analysed {
  std::unique_ptr<Book> book;
  Exam exam;
  ScoreTable table;
  ItemAnalysis analysis;
};

// Opens the book, finds the exam and analyses its scores (of every form on form A's questions, or
// of the sheets of `form` only); sets `code` when any of it fails.
bool OpenAnalysed(const std::string& path, const std::string& name, Analysed& a, int& code,
                  int form = kNoForm) {
  a.book = OpenExamOf(path, name, a.exam, code);
  if (!a.book) return false;
  std::string error;
  if (!LoadScoreTable(*a.book, a.exam, a.table, &error)) {
    code = Fail(error);
    return false;
  }
  a.analysis = AnalyseItems(form == kNoForm ? ItemInputOf(a.table) : ItemInputOf(a.table, form));
  if (a.table.olderKeyRows > 0) {
    std::cerr << kProgram << ": note: " << a.table.olderKeyRows
              << " counted sheet(s) were graded with an earlier answer key; 'quorvel-results "
                 "regrade' grades them with the latest\n";
  }
  return true;
}

}  // namespace

int ListExamsCommand(const std::string& path, const Args& args) {
  if (!args.empty()) return UsageError("'exams' takes no arguments");
  int code = kExitDone;
  std::unique_ptr<Book> book = OpenBook(path, BookMode::kRead, code);
  if (!book) return code;
  std::vector<ExamSummary> exams;
  std::string error;
  if (!ListExams(*book, exams, &error)) return Fail(error);
  if (exams.empty()) {
    std::cout << path << ": no exams yet\n";
    return kExitDone;
  }
  std::cout << "exam\tname\tsheets\tstudents\tcreated\ttemplate\n";
  for (const ExamSummary& e : exams) {
    std::cout << "#" << e.exam.id << "\t" << e.exam.name << "\t" << e.sheets << "\t" << e.students
              << "\t" << e.exam.created << "\t" << e.exam.templateFile << "\n";
  }
  return kExitDone;
}

int ShowCommand(const std::string& path, const Args& args) {
  if (args.size() != 1) return UsageError("'show' needs the exam");
  int code = kExitDone;
  Exam exam;
  std::unique_ptr<Book> book = OpenExamOf(path, args[0], exam, code);
  if (!book) return code;
  std::string error;
  std::vector<SheetRecord> sheets;
  if (!ListSheets(*book, exam.id, Pictures::kWithout, sheets, &error)) return Fail(error);
  std::cout << "exam #" << exam.id << " '" << exam.name << "', created " << exam.created
            << ", template " << exam.templateFile << " (" << exam.templateHash << ")\n";
  std::vector<ExamKey> keys;
  LatestKeys(*book, exam.id, keys, nullptr);
  for (const ExamKey& key : keys) {
    std::cout << "answer key #" << key.id
              << (keys.size() > 1 ? std::string(" of form ") + KeyFormLetter(key.form) : "")
              << " recorded " << key.created << " (question, key, full partial wrong points"
              << (key.form != 0 ? ", question of form A, order of options" : "") << "):\n"
              << KeyText(key);
  }
  const std::vector<size_t> counted = CountedSheets(sheets);
  std::map<int64_t, int64_t> replacedBy;
  for (const SheetRecord& s : sheets) {
    if (s.replaces != 0) replacedBy[s.replaces] = s.id;
  }
  std::map<std::string, int64_t> latest;
  for (const size_t i : counted) {
    if (IsKnownNumber(sheets[i].studentNumber)) latest[sheets[i].studentNumber] = sheets[i].id;
  }
  std::cout << "sheet\tgraded\tsource\tnumber\tname\tscore\tkey\treview\tmarks\tcounts\n";
  size_t next = 0;
  for (size_t i = 0; i < sheets.size(); ++i) {
    const SheetRecord& s = sheets[i];
    std::string counts = "yes";
    if (next < counted.size() && counted[next] == i) {
      ++next;
    } else if (replacedBy.count(s.id)) {
      counts = "no, replaced by #" + std::to_string(replacedBy[s.id]);
    } else {
      counts = "no, later #" + std::to_string(latest[s.studentNumber]);
    }
    std::string number = s.studentNumber.empty() ? "-" : s.studentNumber;
    if (s.numberRead != s.studentNumber) {
      number += " (read " + (s.numberRead.empty() ? std::string("-") : s.numberRead) + ")";
    }
    std::cout << "#" << s.id << "\t" << s.gradedAt << "\t" << s.source << "\t" << number << "\t"
              << s.studentName << "\t" << FormatGradebookPoints(s.score) << "\t#" << s.keyId << "\t"
              << ReviewText(s.review) << "\t" << MarksText(s) << "\t" << counts << "\n";
  }
  return kExitDone;
}

int StatsCommand(const std::string& path, const Args& args) {
  int form = kNoForm;
  if (args.size() == 3 && args[1] == "--form") {
    form = args[2].size() == 1 ? KeyFormOf(args[2][0]) : -1;
    if (form < 0) return UsageError("--form takes a form letter, A to H");
  } else if (args.size() != 1) {
    return UsageError("'stats' needs the exam, and may take --form LETTER");
  }
  int code = kExitDone;
  Analysed a;
  if (!OpenAnalysed(path, args[0], a, code, form)) return code;
  const ScoreTable& table = a.table;
  const ItemAnalysis& analysis = a.analysis;
  std::cout << "exam #" << a.exam.id << " '" << a.exam.name << "'";
  if (form != kNoForm) {
    std::cout << ", the sheets of form " << KeyFormLetter(form) << " on the questions of form A";
  } else if (HasForms(table)) {
    std::cout << ", every form on the questions of form A";
  }
  std::cout << "\n";
  for (const ExamFigure& f : ExamFigures(analysis.exam)) {
    std::cout << f.label << "\t" << Optional(f.value, f.decimals) << "\n";
  }
  int options = 0;
  for (const KeyQuestion& q : table.key.questions) options = std::max(options, q.optionCount);
  std::cout << "\nquestion\tkey\tright";
  for (int k = 0; k < options; ++k) std::cout << "\t" << MaskToLettersOrDash(1 << k);
  std::cout << "\tnone\tdiscrimination\tpoint-biserial\n";
  for (size_t q = 0; q < analysis.questions.size(); ++q) {
    const QuestionStats& s = analysis.questions[q];
    std::cout << (q + 1) << "\t" << MaskToLettersOrDash(table.key.questions[q].keyMask) << "\t"
              << (s.shareRight ? Percent(*s.shareRight) : "-");
    for (int k = 0; k < options; ++k) {
      std::cout << "\t"
                << (k < static_cast<int>(s.shareOption.size()) ? Percent(s.shareOption[k]) : "");
    }
    std::cout << "\t" << Percent(s.shareNone) << "\t" << Optional(s.discrimination, 2) << "\t"
              << Optional(s.pointBiserial, 2) << (s.weak ? "\tweak" : "") << "\n";
  }
  return kExitDone;
}

namespace {

std::string& PageLanguage() {
  static std::string code;
  return code;
}

#if defined(QUORVEL_RESULTS_REPORT)
// Makes the language of the pages the one chosen, or the desktop's; false when the build lacks
// the translation. Needs the application object.
bool UsePageLanguage() {
  const std::optional<Language> chosen = ParseLanguage(QString::fromStdString(PageLanguage()));
  return UseLanguage(chosen ? *chosen : LanguageForDesktop(QLocale::system().uiLanguages()));
}
#endif

}  // namespace

void SetPageLanguage(const std::string& code) {
  PageLanguage() = code;
}

int ExportCommand(const std::string& path, const Args& args, int argc, char** argv) {
  if (args.empty()) return UsageError("'export' needs the exam and --csv FILE or --xlsx FILE");
  std::string csv;
  std::string xlsx;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string* target = args[i] == "--csv" ? &csv : args[i] == "--xlsx" ? &xlsx : nullptr;
    if (!target) return UsageError("'export' does not know '" + args[i] + "'");
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      return UsageError(args[i] + " needs a file");
    }
    *target = args[++i];
  }
  if (csv.empty() && xlsx.empty()) return UsageError("'export' needs --csv FILE or --xlsx FILE");
  int code = kExitDone;
  Analysed a;
  if (!OpenAnalysed(path, args[0], a, code)) return code;
  // The workbook's sheet names and headings in the language of the pages; the CSV file's column
  // names stay as gradebook programs read them.
  WorkbookOptions workbook;
#if defined(QUORVEL_RESULTS_REPORT)
  std::optional<QCoreApplication> app;
  if (!xlsx.empty()) {
    app.emplace(argc, argv);
    if (!UsePageLanguage()) return Fail("this build lacks its English translation");
    workbook = report::TranslatedWorkbook(a.analysis, workbook.minimumSheets);
  }
#else
  (void)argc;
  (void)argv;
  if (!xlsx.empty() && PageLanguage() == "zh") {
    return Fail("this build has no Qt, so its workbook is in English only; leave out --lang zh");
  }
#endif
  std::string error;
  if (!csv.empty() && !WriteScoresCsv(a.table, csv, &error)) return Fail(error);
  if (!xlsx.empty() && !WriteScoresXlsx(a.table, a.analysis, xlsx, &error, workbook)) {
    return Fail(error);
  }
  std::cout << a.table.rows.size() << " row(s) exported\n";
  return kExitDone;
}

#if defined(QUORVEL_RESULTS_REPORT)
namespace {

// What a drawing command writes, once the exam is analysed; false with the reason in `error`.
using Drawing = std::function<bool(Analysed& a, const QString& file, std::string* error)>;

// The commands that draw pages (`what` names them in the usage). Drawing text needs a GUI
// application, but no screen.
int DrawingCommand(const std::string& path, const Args& args, const std::string& what, int argc,
                   char** argv, const Drawing& draw) {
  if (args.size() != 2) return UsageError("'" + what + "' needs the exam and the PDF file");
  int code = kExitDone;
  Analysed a;
  if (!OpenAnalysed(path, args[0], a, code)) return code;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (!UsePageLanguage()) return Fail("this build lacks its English translation");
  std::string error;
  return draw(a, QString::fromStdString(args[1]), &error) ? kExitDone : Fail(error);
}

}  // namespace

int ReportCommand(const std::string& path, const Args& args, int argc, char** argv) {
  return DrawingCommand(path, args, "report", argc, argv,
                        [](Analysed& a, const QString& file, std::string* error) {
                          const report::ReportInput input{a.table, a.analysis, Today()};
                          return file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)
                                     ? report::WriteReportPng(input, file, kPictureDpi, error)
                                     : report::WriteReportPdf(input, file, error);
                        });
}

int SlipsCommand(const std::string& path, const Args& args, int argc, char** argv) {
  return DrawingCommand(path, args, "slips", argc, argv,
                        [](Analysed& a, const QString& file, std::string* error) {
                          report::SlipsInput input{a.table, {}, Today()};
                          if (!report::LoadSlipPictures(*a.book, a.table, input.pictures, error) ||
                              !report::WriteSlipsPdf(input, file, error)) {
                            return false;
                          }
                          std::cout << a.table.rows.size() << " slip(s) written\n";
                          return true;
                        });
}

int KeyCommand(const std::string& path, const Args& args, int argc, char** argv) {
  return DrawingCommand(path, args, "key", argc, argv,
                        [](Analysed& a, const QString& file, std::string* error) {
                          if (a.table.key.questions.empty()) {
                            if (error) *error = "exam '" + a.exam.name + "' has no key yet";
                            return false;
                          }
                          return report::WriteKeyPdf(a.table, Today(), file, error);
                        });
}
#else
namespace {

int NoDrawing(const Args& args, const std::string& what) {
  if (args.size() != 2) return UsageError("'" + what + "' needs the exam and the PDF file");
  return Fail("this build has no Qt, so it cannot draw the " + what +
              "; export the scores or 'show' the key instead");
}

}  // namespace

int ReportCommand(const std::string&, const Args& args, int, char**) {
  return NoDrawing(args, "report");
}
int SlipsCommand(const std::string&, const Args& args, int, char**) {
  return NoDrawing(args, "slips");
}
int KeyCommand(const std::string&, const Args& args, int, char**) {
  return NoDrawing(args, "key");
}
#endif

int RosterCommand(const std::string& path, const Args& args) {
  if (args.size() == 2 && args[0] == "import") {
    int code = kExitDone;
    std::unique_ptr<Book> book = OpenBook(path, BookMode::kWrite, code);
    if (!book) return code;
    RosterImport result;
    RosterFailure failure;
    std::string error;
    if (!ImportRosterFile(*book, args[1], result, failure, &error)) {
      if (failure == RosterFailure::kBadFile) {
        std::cerr << error << kProgram << ": nothing was imported\n";
        return kExitUsage;
      }
      return Fail(error);
    }
    std::cout << args[1] << ": " << result.added << " student(s) added, " << result.updated
              << " changed, " << result.unchanged << " unchanged\n";
    return kExitDone;
  }
  if (args.size() == 1 && args[0] == "list") {
    int code = kExitDone;
    std::unique_ptr<Book> book = OpenBook(path, BookMode::kRead, code);
    if (!book) return code;
    std::vector<RosterEntry> roster;
    std::string error;
    if (!ListRoster(*book, roster, &error)) return Fail(error);
    std::cout << "id\tname\tclass\n";
    for (const RosterEntry& e : roster) {
      std::cout << e.number << "\t" << e.name << "\t" << e.className << "\n";
    }
    return kExitDone;
  }
  return UsageError("'roster' takes 'import FILE.csv' or 'list'");
}

int RegradeCommand(const std::string& path, const Args& args) {
  if (args.size() != 1) return UsageError("'regrade' needs the exam");
  int code = kExitDone;
  Exam exam;
  // Re-grading writes: a book that cannot be written says why when it is opened. A missing
  // book is not made for it.
  std::error_code ec;
  const BookMode mode = std::filesystem::exists(path, ec) ? BookMode::kWrite : BookMode::kRead;
  std::unique_ptr<Book> book = OpenExamOf(path, args[0], exam, code, mode);
  if (!book) return code;
  std::string error;
  int regraded = 0;
  if (!RegradeExam(*book, exam.id, regraded, &error)) return Fail(error);
  std::cout << regraded << " sheet(s) re-graded with the latest answer key\n";
  return kExitDone;
}

int BackupCommand(const std::string& path, const Args& args) {
  if (args.size() != 1) return UsageError("'backup' needs the file to copy the book to");
  int code = kExitDone;
  std::unique_ptr<Book> book = OpenBook(path, BookMode::kRead, code);
  if (!book) return code;
  std::string error;
  if (!BackupBook(*book, args[0], &error)) return Fail(error);
  std::cout << path << ": copied whole to " << args[0] << "\n";
  return kExitDone;
}

int CheckCommand(const std::string& path, const Args& args) {
  if (!args.empty()) return UsageError("'check' takes no arguments");
  int code = kExitDone;
  std::unique_ptr<Book> book = OpenBook(path, BookMode::kRead, code);
  if (!book) return code;
  std::string error;
  if (!book->CheckIntegrity(&error)) return Fail(error);
  std::cout << path << ": the book is whole\n";
  return kExitDone;
}

}  // namespace quorvel::results::tool
