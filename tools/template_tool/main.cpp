// quorvel-template: scrambles, unscrambles and checks sheet template files written by hand.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "template/answer_letters.h"
#include "template/form_block.h"
#include "template/line_error.h"
#include "template/number_columns.h"
#include "template/orientation_mark.h"
#include "template/template_file.h"
#include "template/template_writer.h"
#include "template/turned_shift.h"
#include "tools/command_line/command_line.h"
#include "tools/output/standard_output.h"

namespace {

constexpr const char* kProgram = "quorvel-template";
constexpr int kExitDone = 0;
constexpr int kExitBadFile = 1;
constexpr int kExitUsage = 2;

enum class Action { kEncode, kDecode, kCheck };

struct Command {
  Action action = Action::kCheck;
  std::string input;   // the file read
  std::string output;  // the file written (encode)
};

// Reads the command line into `command`; an exit code when the program stops at once (after
// --help or a bad command line).
std::optional<int> ParseCommand(int argc, char** argv, Command& command) {
  quorvel::tools::CommandLine line(
      kProgram,
      "quorvel-template encode PLAIN OUT.dat\n"
      "       quorvel-template decode IN.dat\n"
      "       quorvel-template check IN.dat",
      "Scrambles, unscrambles and checks sheet template files written by hand.",
      "Exit codes: 0 done, 1 the file is bad or cannot be read or written (or standard output\n"
      "cannot be written), 2 usage error.");
  line.SetHelpColumn(30);
  const auto add = [&](const char* name, const char* arguments, const char* description,
                       Action action) {
    CLI::App* verb = line.AddCommand(name, arguments, description);
    verb->allow_extras(false);
    verb->callback([&command, action] { command.action = action; });
    return verb;
  };
  CLI::App* encode = add("encode", "PLAIN OUT.dat", "scramble a plain text template line by line",
                         Action::kEncode);
  encode->add_option("PLAIN", command.input, "the plain text template")->required();
  encode->add_option("OUT.dat", command.output, "the scrambled file written")->required();
  add("decode", "IN.dat", "print the plain text of a template file", Action::kDecode)
      ->add_option("IN.dat", command.input, "the template file")
      ->required();
  add("check", "IN.dat",
      "read the file as the program does and list its questions, student-number digits and "
      "orientation mark",
      Action::kCheck)
      ->add_option("IN.dat", command.input, "the template file")
      ->required();
  if (const std::optional<int> stop = line.Parse(argc, argv)) return stop;
  if (line.app().get_subcommands().empty()) return line.Refuse("no command given");
  return std::nullopt;
}

bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

int CannotRead(const std::string& path) {
  std::cerr << kProgram << ": cannot read " << path << ": " << std::strerror(errno) << "\n";
  return kExitBadFile;
}

int Encode(const std::string& plainPath, const std::string& outPath) {
  std::string plain;
  if (!ReadAll(plainPath, plain)) return CannotRead(plainPath);
  const quorvel::ScrambleResult r = quorvel::ScrambleTemplateText(plain);
  if (!r.ok) {
    std::cerr << quorvel::FormatLineError(plainPath, r.error) << "\n";
    return kExitBadFile;
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out << r.data;
  out.close();
  if (!out) {
    std::cerr << kProgram << ": cannot write " << outPath << "\n";
    return kExitBadFile;
  }
  return kExitDone;
}

int Decode(const std::string& path) {
  std::string data;
  if (!ReadAll(path, data)) return CannotRead(path);
  std::cout << quorvel::UnscrambleTemplateText(data);
  return kExitDone;  // main checks standard output
}

void ListQuestion(size_t index, const quorvel::QuestionItem& q) {
  std::cout << (index + 1) << ": name \"" << q.name << "\", " << q.optionCount
            << " options, window " << q.boxWidth << "x" << q.boxHeight
            << " (width x height), corners";
  for (size_t k = 0; k < q.bubbles.size(); ++k) {
    std::cout << " " << quorvel::OptionLetter(static_cast<int>(k)) << "(" << q.bubbles[k].x << ","
              << q.bubbles[k].y << ")";
  }
  std::cout << "\n";
}

void ListNumberColumn(const quorvel::NumberColumn& c) {
  std::cout << "digit " << c.position << ": name \"" << c.name << "\", window " << c.boxWidth << "x"
            << c.boxHeight << " (width x height), corners";
  for (size_t d = 0; d < c.bubbles.size(); ++d) {
    std::cout << " " << d << "(" << c.bubbles[d].x << "," << c.bubbles[d].y << ")";
  }
  std::cout << "\n";
}

int Check(const std::string& path) {
  quorvel::QuestionList list;
  quorvel::LineError error;
  const bool whole =
      quorvel::ReadTemplateFileExplained(list, path, quorvel::kQuestionKeyword, &error);
  for (size_t i = 0; i < list.size(); ++i) ListQuestion(i, list[i]);
  if (!whole) {
    std::cerr << quorvel::FormatLineError(path, error) << "\n";
    return kExitBadFile;
  }
  const quorvel::NumberColumnsRead number = quorvel::ReadNumberColumnsFile(path);
  for (const quorvel::NumberColumn& c : number.columns) ListNumberColumn(c);
  for (const quorvel::LineError& e : number.errors) {
    std::cerr << quorvel::FormatLineError(path, e) << "\n";
  }
  const quorvel::OrientationMarkRead orientation = quorvel::ReadOrientationMarkFile(path);
  if (orientation.mark) {
    const quorvel::OrientationMark& m = *orientation.mark;
    std::cout << "orientation mark: name \"" << m.name << "\", window " << m.boxWidth << "x"
              << m.boxHeight << " (width x height), corner (" << m.x << "," << m.y << ")\n";
  }
  for (const quorvel::LineError& e : orientation.errors) {
    std::cerr << quorvel::FormatLineError(path, e) << "\n";
  }
  const quorvel::TurnedShiftRead turned = quorvel::ReadTurnedShiftFile(path);
  if (turned.shift) {
    std::cout << "turned shift: " << turned.shift->rows << " x " << turned.shift->columns
              << " hundredths of a pixel (rows x columns)\n";
  }
  for (const quorvel::LineError& e : turned.errors) {
    std::cerr << quorvel::FormatLineError(path, e) << "\n";
  }
  const quorvel::FormBlockRead forms = quorvel::ReadFormBlockFile(path);
  if (forms.block) {
    const quorvel::FormBlock& b = *forms.block;
    std::cout << "form block: name \"" << b.name << "\", window " << b.boxWidth << "x"
              << b.boxHeight << " (width x height), corners";
    for (size_t f = 0; f < b.bubbles.size(); ++f) {
      std::cout << " " << quorvel::FormLetter(static_cast<int>(f)) << "(" << b.bubbles[f].x << ","
                << b.bubbles[f].y << ")";
    }
    std::cout << "\n";
  }
  for (const quorvel::LineError& e : forms.errors) {
    std::cerr << quorvel::FormatLineError(path, e) << "\n";
  }
  if (!number.ok || !orientation.ok || !turned.ok || !forms.ok) return kExitBadFile;
  std::cout << path << ": " << list.size() << " question(s)";
  if (!number.columns.empty()) {
    std::cout << ", " << number.columns.size() << " student-number digit(s)";
  }
  if (orientation.mark) std::cout << ", an orientation mark";
  if (forms.block) std::cout << ", a form block of " << forms.block->bubbles.size() << " forms";
  std::cout << ", file read completely\n";
  return kExitDone;
}

int Run(const Command& command) {
  switch (command.action) {
    case Action::kEncode:
      return Encode(command.input, command.output);
    case Action::kDecode:
      return Decode(command.input);
    case Action::kCheck:
      return Check(command.input);
  }
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  int code = 0;
  if (const std::optional<int> stop = ParseCommand(argc, argv, command)) {
    if (*stop != kExitDone) return *stop;
  } else {
    code = Run(command);
  }
  // What was listed, decoded or the help must have reached standard output (not a full disk).
  if (quorvel::tools::StandardOutputLost(kProgram) && code == kExitDone) return kExitBadFile;
  return code;
}
