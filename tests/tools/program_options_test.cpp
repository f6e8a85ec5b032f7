// The Qt programs' command line: what a line is read as, the reason a bad one is refused with,
// and the help made from the definitions; then quorvel-answers-preview run as a user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/tools/program_output.h"
#include "ui/program_options/program_options.h"

namespace {

namespace fs = std::filesystem;

// A program with a flag, an option with a value and a long option whose name fills the column.
void Define(quorvel::ProgramOptions& options) {
  options.Add(QCommandLineOption(QStringLiteral("demo"), QStringLiteral("play the demo")));
  options.Add(QCommandLineOption(QStringLiteral("book"), QStringLiteral("the book\nto use"),
                                 QStringLiteral("FILE")),
              QStringLiteral("a file"));
  options.Add(QCommandLineOption(QStringLiteral("exact-locator-too-long"),
                                 QStringLiteral("a name past the column")));
}

TEST(ProgramOptions, ReadsTheLineOrSaysWhyNot) {
  struct Case {
    QStringList args;  // after the program's name
    QString why;       // empty: read
    bool demo = false;
    QString book;
  };
  const Case cases[] = {
      {{}, {}},
      {{"--demo"}, {}, true},
      {{"--book", "b.sqlite"}, {}, false, "b.sqlite"},
      {{"--book=b.sqlite", "--demo"}, {}, true, "b.sqlite"},
      {{"--book", "a", "--book", "b"}, {}, false, "b"},  // the last one holds
      {{"--demo", "--book"}, "--book needs a file"},
      {{"--bogus"}, "Unknown option 'bogus'."},
      {{"picture.png"}, "unknown argument picture.png"},
      {{"--demo", "extra", "more"}, "unknown argument extra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    quorvel::ProgramOptions options(QStringLiteral("prog"), QStringLiteral("prog [--demo]"));
    Define(options);
    QString why;
    const bool read = options.Parse(QStringList{"prog"} + c.args, &why);
    EXPECT_EQ(read, c.why.isEmpty());
    EXPECT_EQ(why.toStdString(), c.why.toStdString());
    if (!read) continue;
    EXPECT_EQ(options.isSet(QStringLiteral("demo")), c.demo);
    EXPECT_EQ(options.value(QStringLiteral("book")).toStdString(), c.book.toStdString());
    EXPECT_FALSE(options.helpAsked());
  }
}

TEST(ProgramOptions, HelpListsEveryOptionUnderTheSynopsis) {
  quorvel::ProgramOptions options(QStringLiteral("prog"), QStringLiteral("prog [--demo]"));
  Define(options);
  QString why;
  ASSERT_TRUE(options.Parse({"prog", "-h"}, &why)) << why.toStdString();
  EXPECT_TRUE(options.helpAsked());
  EXPECT_EQ(options.Help().toStdString(),
            "usage: prog [--demo]\n"
            "  -h, --help      this text\n"
            "  --demo          play the demo\n"
            "  --book FILE     the book\n"
            "                  to use\n"
            "  --exact-locator-too-long\n"
            "                  a name past the column\n");
  EXPECT_EQ(options.Refusal(QStringLiteral("--book needs a file")).toStdString(),
            "prog: --book needs a file\n"
            "usage: prog [--demo]\n"
            "(prog --help lists the options)\n");
}

// Numbers read from a plain parser, at and beyond their bounds and on what is no number.
TEST(ProgramOptions, NumbersAreCheckedAgainstTheirRange) {
  struct Case {
    QStringList args;  // after the program's name
    QString why;       // empty: read
    long long whole = 7;
    double fraction = 1.5;
  };
  const Case cases[] = {
      {{}, {}, 7, 1.5},  // not given, no default: left as they were
      {{"--count", "-3", "--tilt", "0"}, {}, -3, 0.0},
      {{"--count", "10", "--tilt", "90"}, {}, 10, 90.0},
      {{"--count", "11"}, "--count: 11 is not in -3..10"},
      {{"--count", "-4"}, "--count: -4 is not in -3..10"},
      {{"--count", "99999999999999999999"}, "--count: 99999999999999999999 is not in -3..10"},
      {{"--count", "+5"}, "--count: +5 is not a whole number"},
      {{"--count", " 5"}, "--count:  5 is not a whole number"},
      {{"--count", "5x"}, "--count: 5x is not a whole number"},
      {{"--count", "2.0"}, "--count: 2.0 is not a whole number"},
      {{"--count="}, "--count:  is not a whole number"},
      {{"--tilt", "90.5"}, "--tilt: 90.5 is not in 0..90"},
      {{"--tilt", "nan"}, "--tilt: nan is not in 0..90"},
      {{"--tilt", "abc"}, "--tilt: abc is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QCommandLineParser parser;
    const QCommandLineOption n(QStringLiteral("count"), QStringLiteral("whole"),
                               QStringLiteral("N"));
    const QCommandLineOption x(QStringLiteral("tilt"), QStringLiteral("fraction"),
                               QStringLiteral("X"));
    parser.addOptions({n, x});
    ASSERT_TRUE(parser.parse(QStringList{"prog"} + c.args)) << parser.errorText().toStdString();
    long long whole = 7;
    double fraction = 1.5;
    QString why;
    const bool read = quorvel::WholeNumberOf(parser, n, -3, 10, whole, &why) &&
                      quorvel::NumberOf(parser, x, 0, 90, fraction, &why);
    EXPECT_EQ(read, c.why.isEmpty());
    EXPECT_EQ(why.toStdString(), c.why.toStdString());
    if (!read) continue;
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(fraction, c.fraction);
  }
}

// quorvel-accuracy and quorvel-sheet refuse a number out of its range, or no number, before they
// measure or write anything.
TEST(QtTools, RefuseABadNumberWithExitCodeTwo) {
  const fs::path dir =
      fs::temp_directory_path() / ("quorvel_qt_tool_line_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string a = "quorvel-accuracy";
  const std::string s = "quorvel-sheet";
  const std::string out = " -o " + (dir / "sheet").string();
  struct Case {
    std::string program;
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {QUORVEL_ACCURACY_TOOL, "--frames 12x", a + ": --frames: 12x is not a whole number"},
      {QUORVEL_ACCURACY_TOOL, "--frames 100001", a + ": --frames: 100001 is not in 0..100000"},
      {QUORVEL_ACCURACY_TOOL, "--options 5", a + ": --options: 5 is not in 2..4"},
      {QUORVEL_ACCURACY_TOOL, "--id-digits 11", a + ": --id-digits: 11 is not in 0..10"},
      {QUORVEL_ACCURACY_TOOL, "--tilt-max 95", a + ": --tilt-max: 95 is not in 0..90"},
      {QUORVEL_ACCURACY_TOOL, "--doubtful-passes 2,0",
       a + ": --doubtful-passes: 0 is not in 1..1000"},
      {QUORVEL_ACCURACY_TOOL, "--design lineWidth=thick",
       a + ": --design: lineWidth needs a number, not 'thick'"},
      {QUORVEL_ACCURACY_TOOL, "--bogus", a + ": Unknown option 'bogus'."},
      {QUORVEL_ACCURACY_TOOL, "stray", a + ": unknown argument stray"},
      {QUORVEL_SHEET_TOOL, "-n 12x" + out, s + ": --questions: 12x is not a whole number"},
      {QUORVEL_SHEET_TOOL, "--questions 0" + out, s + ": --questions: 0 is not in 1..1000"},
      {QUORVEL_SHEET_TOOL, "-k 5" + out, s + ": --options: 5 is not in 2..4"},
      {QUORVEL_SHEET_TOOL, "--id-digits -1" + out, s + ": --id-digits: -1 is not in 0..10"},
      {QUORVEL_SHEET_TOOL, "--bogus" + out, s + ": Unknown option 'bogus'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args);
    const quorvel::test_support::SeparateRun r = quorvel::test_support::RunSeparately(
        "QT_QPA_PLATFORM=offscreen " + c.program + " " + c.args, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir / "sheet.pdf")) << "a refused line writes nothing";
  fs::remove_all(dir);
}

TEST(AnswersPreview, RefusesABadLineAndPrintsItsHelp) {
  const fs::path dir =
      fs::temp_directory_path() / ("quorvel_answers_preview_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto run = [&](const std::string& args) {
    return quorvel::test_support::RunSeparately(
        "QT_QPA_PLATFORM=offscreen " + std::string(QUORVEL_ANSWERS_PREVIEW_TOOL) + " " + args, dir);
  };
  const std::string n = "quorvel-answers-preview";
  struct Case {
    std::string args;
    std::string firstLine;
  };
  const Case cases[] = {
      {"--lang fr", n + ": --lang is zh or en, not fr"},
      {"--demo --grab", n + ": --grab needs a file"},
      {"--lang", n + ": --lang needs zh or en"},
      {"--bogus", n + ": Unknown option 'bogus'."},
      {"--demo stray", n + ": unknown argument stray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const quorvel::test_support::SeparateRun r = run(c.args);
    EXPECT_EQ(r.code, 2);
    // Qt may say a word about the platform first; the refusal is the line that names the program.
    const size_t at = r.err.find(n + ": ");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(at, r.err.find('\n', at) - at), c.firstLine);
    EXPECT_NE(r.err.find("\nusage: " + n + " [--demo]"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  const quorvel::test_support::SeparateRun help = run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: " + n + " ", 0), 0u) << help.out;
  for (const char* option : {"  -h, --help ", "  --demo ", "  --grab FILE ", "  --lang zh|en "}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
  }
  fs::remove_all(dir);
}

}  // namespace
