// The command line of the Qt-free programs, read with CLI11 so that every program spells its
// options alike, prints a --help made from its option definitions and reports a bad command
// line the same way: "PROGRAM: --opt: VALUE is not in A..B" on standard error, exit code 2.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace quorvel::tools {

inline constexpr int kExitBadCommandLine = 2;

class ToolHelp;  // the help's layout

// A program's command line: its CLI11 app, set up so that a later option overrides an earlier
// one, a flag takes no "=value", and -h/--help prints the help on standard output.
class CommandLine {
 public:
  // `usage` is the synopsis after "usage: " (lines after the first begin with the program's
  // name too), `description` the text between it and the options, `footer` the text after
  // them (exit codes and the like).
  CommandLine(std::string program, std::string usage, std::string description,
              std::string footer = {});

  CLI::App& app() { return app_; }

  // A command (a CLI11 subcommand) whose arguments the program reads itself: they are left, in
  // their order, in the subcommand's remaining(). `arguments` is what the help shows after the
  // command's name ("EXAM FILE.pdf").
  CLI::App* AddCommand(const std::string& name, const std::string& arguments,
                       const std::string& description);

  // How far the help indents the texts of the options and commands.
  void SetHelpColumn(size_t column);
  const std::string& program() const { return program_; }

  // Reads argv. Nothing when the program goes on; otherwise the exit code after printing:
  // 0 after --help (on standard output), kExitBadCommandLine after a bad command line (the
  // reason and the usage on standard error).
  std::optional<int> Parse(int argc, char** argv);

  // A command line that parsed but makes no sense (a missing option, a clash): prints
  // "PROGRAM: message" and the usage on standard error; returns kExitBadCommandLine.
  int Refuse(const std::string& message) const;

  // The whole help text, as --help prints it.
  std::string Help() const { return app_.help(); }

 private:
  std::string program_;
  std::string usage_;
  CLI::App app_;
  std::shared_ptr<ToolHelp> help_;
};

// A validator for a whole number from `low` to `high`: "x" fails as "x is not a whole number",
// "300" as "300 is not in 0..256".
CLI::Validator WholeNumberIn(long long low, long long high);

// A validator for a name that must not be empty (a file, a folder): `--book ""` fails as
// "--book: the name is empty".
CLI::Validator NonEmpty();

// The reason a parse error gives, in the words the programs use: CLI11's own text, but a
// missing value reads "--book needs a value (FILE)".
std::string ReasonOf(const CLI::ParseError& error);

}  // namespace quorvel::tools
