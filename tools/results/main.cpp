// quorvel-results: looks into the results book, exports an exam's scores for a gradebook, prints
// its report and imports the class roster.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "results/book.h"
#include "tools/command_line/command_line.h"
#include "tools/results/commands.h"

namespace {

using namespace quorvel::results::tool;

// What a command does with its arguments, the book's path and, for the commands that draw
// pages, the program's own command line.
using Work = std::function<int(const std::string& book, const Args& args, int argc, char** argv)>;

struct CommandDefinition {
  const char* name;
  const char* arguments;
  const char* description;
  Work work;
};

// Adapts a command that needs only the book and its arguments.
Work Plain(int (*command)(const std::string&, const Args&)) {
  return [command](const std::string& book, const Args& args, int, char**) {
    return command(book, args);
  };
}

const std::vector<CommandDefinition>& Commands() {
  static const std::vector<CommandDefinition> commands = {
      {"exams", "", "list the book's exams", Plain(ListExamsCommand)},
      {"show", "EXAM",
       "the exam's answer key and every sheet graded for it; the records that count are marked",
       Plain(ShowCommand)},
      {"stats", "EXAM [--form B]",
       "the exam's figures and the item analysis of its questions, every form's answers on the "
       "questions of form A; with --form only the sheets of that form",
       Plain(StatsCommand)},
      {"export", "EXAM --csv FILE",
       "the scores as CSV (UTF-8 with BOM, one row per student); with --xlsx FILE instead or as "
       "well: the scores, the item analysis and the key as an Excel workbook (its sheets' names "
       "and headings in the language of --lang)",
       ExportCommand},
      {"report", "EXAM FILE.pdf",
       "a printable report: histogram, item analysis, students (FILE.png: its first page as a "
       "picture)",
       ReportCommand},
      {"slips", "EXAM FILE.pdf",
       "a result slip per student to hand back: the score, per question the answer, the key and "
       "the points, the sheet",
       SlipsCommand},
      {"key", "EXAM FILE.pdf", "the exam's answer key as a page: key letters and points",
       KeyCommand},
      {"roster", "import FILE.csv | list",
       "import students from CSV with the header id,name[,class]; list: the roster",
       Plain(RosterCommand)},
      {"regrade", "EXAM",
       "re-grade with the exam's latest key the sheets that count and were graded with an earlier "
       "one (as new records)",
       Plain(RegradeCommand)},
      {"check", "", "the whole integrity check of the book", Plain(CheckCommand)},
      {"backup", "FILE",
       "copy the whole book into FILE while it may be in use (a plain copy of the book's file can "
       "miss its latest records, which stay in the FILE-wal beside it until the book is closed)",
       Plain(BackupCommand)},
  };
  return commands;
}

// The program's command line; its options are defined once, on first use.
quorvel::tools::CommandLine& Line() {
  static quorvel::tools::CommandLine line(
      kProgram, "quorvel-results [--book FILE] COMMAND [ARGUMENTS]",
      "Looks into the results book: its exams, their sheets, scores and item analysis, the\n"
      "class roster. EXAM is the exam's name or its number (#3). Options may stand anywhere\n"
      "on the line.",
      "Exit codes: 0 done; 1 the work failed (the book is damaged, read-only, full or busy, or a\n"
      "file or the standard output could not be written); 2 usage or input error (bad command or\n"
      "option, no book or no such exam, a book named in a folder that does not exist, a roster\n"
      "file with errors).");
  return line;
}

}  // namespace

namespace quorvel::results::tool {

int UsageError(const std::string& message) {
  return Line().Refuse(message);
}

}  // namespace quorvel::results::tool

namespace {

int Run(int argc, char** argv) {
  quorvel::tools::CommandLine& line = Line();
  std::string book;
  const char* bookHelp =
      "the results book (default: $XDG_DATA_HOME/quorvel/results.sqlite, "
      "i.e. ~/.local/share/quorvel/results.sqlite)";
  // --book before the command belongs to the program, after it to the command: both say the
  // same.
  std::string language;
  const auto addBook = [&](CLI::App& app) {
    app.add_option("--book", book, bookHelp)->type_name("FILE")->check(quorvel::tools::NonEmpty());
    app.add_option("--lang", language,
                   "the language of the report, the slips, the key and the workbook (default: the "
                   "desktop's, as the program's windows)")
        ->type_name("zh|en")
        ->check(CLI::IsMember({"zh", "en"}).description(""));
  };
  line.SetHelpColumn(30);
  addBook(line.app());
  line.app().allow_extras();
  std::vector<CLI::App*> commands;
  for (const CommandDefinition& c : Commands()) {
    CLI::App* command = line.AddCommand(c.name, c.arguments, c.description);
    addBook(*command);
    commands.push_back(command);
  }
  if (const std::optional<int> stop = line.Parse(argc, argv)) return *stop;

  const std::vector<std::string> stray = line.app().remaining();
  if (!stray.empty()) {
    const std::string& first = stray.front();
    return UsageError((first.rfind('-', 0) == 0 ? "unknown option '" : "unknown command '") +
                      first + "'");
  }
  for (size_t i = 0; i < commands.size(); ++i) {
    if (!commands[i]->parsed()) continue;
    const bool bookGiven = line.app().count("--book") > 0 || commands[i]->count("--book") > 0;
    if (!bookGiven) book = quorvel::results::DefaultBookPath();
    if (book.empty())
      return UsageError("no HOME to find the default book in; name one with --book");
    if (!language.empty()) SetPageLanguage(language);
    return Commands()[i].work(book, commands[i]->remaining(), argc, argv);
  }
  return UsageError("no command given");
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
