// quorvel-results: looks into the results book, exports an exam's scores for a gradebook, prints
// its report and imports the class roster.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "results/book.h"
#include "tools/results/commands.h"

namespace {

using namespace quorvel::results::tool;

constexpr const char* kUsage =
    "usage: quorvel-results [--book FILE] COMMAND [ARGUMENTS]\n"
    "Commands:\n"
    "  exams                       list the book's exams\n"
    "  show EXAM                   the exam's answer key and every sheet graded for it; the\n"
    "                              records that count are marked\n"
    "  stats EXAM [--form B]       the exam's figures and the item analysis of its questions;\n"
    "                              every form's answers on the questions of form A, or those of\n"
    "                              one form only\n"
    "  export EXAM --csv FILE      the scores as CSV (UTF-8 with BOM, one row per student)\n"
    "  export EXAM --xlsx FILE     the scores, the item analysis and the key as an Excel workbook\n"
    "                              (--csv and --xlsx may be given together)\n"
    "  report EXAM FILE.pdf        a printable report: histogram, item analysis, students\n"
    "                              (FILE.png: its first page as a picture)\n"
    "  slips EXAM FILE.pdf         a result slip per student to hand back: the score, per\n"
    "                              question the answer, the key and the points, the sheet\n"
    "  key EXAM FILE.pdf           the exam's answer key as a page: key letters and points\n"
    "  roster import FILE.csv      import students from CSV with the header id,name[,class]\n"
    "  roster list                 the roster\n"
    "  regrade EXAM                re-grade with the exam's latest key the sheets that count and\n"
    "                              were graded with an earlier one (as new records)\n"
    "  check                       the whole integrity check of the book\n"
    "  backup FILE                 copy the whole book into FILE while it may be in use (a plain\n"
    "                              copy of the book's file can miss its latest records, which\n"
    "                              stay in the FILE-wal beside it until the book is closed)\n"
    "EXAM is the exam's name or its number (#3).\n"
    "Options (anywhere on the line):\n"
    "  --book FILE                 the results book (default: $XDG_DATA_HOME/quorvel/\n"
    "                              results.sqlite, i.e. ~/.local/share/quorvel/results.sqlite)\n"
    "  -h, --help                  this text\n"
    "Exit codes: 0 done; 1 the work failed (the book is damaged, read-only, full or busy, or a\n"
    "file or the standard output could not be written); 2 usage or input error (bad command or\n"
    "option, no book or no such exam, a book named in a folder that does not exist, a roster\n"
    "file with errors).\n";

}  // namespace

namespace quorvel::results::tool {

int UsageError(const std::string& message) {
  std::cerr << kProgram << ": " << message << "\n" << kUsage;
  return kExitUsage;
}

}  // namespace quorvel::results::tool

namespace {

int Run(int argc, char** argv) {
  std::string book;
  bool bookGiven = false;
  Args args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return kExitDone;
    }
    if (arg == "--book" || arg.rfind("--book=", 0) == 0) {
      if (arg == "--book") {
        if (i + 1 >= argc) return UsageError("--book needs a file");
        book = argv[++i];
      } else {
        book = arg.substr(std::string("--book=").size());
      }
      if (book.empty()) return UsageError("--book needs a file");
      bookGiven = true;
      continue;
    }
    args.push_back(arg);
  }
  if (args.empty()) return UsageError("no command given");
  if (!bookGiven) book = quorvel::results::DefaultBookPath();
  if (book.empty()) return UsageError("no HOME to find the default book in; name one with --book");

  const std::string command = args.front();
  const Args rest(args.begin() + 1, args.end());
  if (command == "exams") return ListExamsCommand(book, rest);
  if (command == "show") return ShowCommand(book, rest);
  if (command == "stats") return StatsCommand(book, rest);
  if (command == "export") return ExportCommand(book, rest);
  if (command == "report") return ReportCommand(book, rest, argc, argv);
  if (command == "slips") return SlipsCommand(book, rest, argc, argv);
  if (command == "key") return KeyCommand(book, rest, argc, argv);
  if (command == "roster") return RosterCommand(book, rest);
  if (command == "regrade") return RegradeCommand(book, rest);
  if (command == "check") return CheckCommand(book, rest);
  if (command == "backup") return BackupCommand(book, rest);
  return UsageError("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
  const int code = Run(argc, argv);
  // What was printed must have reached its file: a full disk or /dev/full fails only here.
  errno = 0;
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int e = errno;
    std::cerr << kProgram << ": cannot write the output"
              << (e != 0 ? std::string(" (") + std::strerror(e) + ")" : std::string()) << "\n";
    return code == kExitDone ? kExitFailed : code;
  }
  return code;
}
