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
#include "tools/output/standard_output.h"

namespace {

constexpr const char* kProgram = "quorvel-template";
constexpr int kExitDone = 0;
constexpr int kExitBadFile = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: quorvel-template encode PLAIN OUT.dat   scramble a plain text template line by line\n"
    "       quorvel-template decode IN.dat          print the plain text of a template file\n"
    "       quorvel-template check IN.dat           read the file as the program does and list\n"
    "                                               its questions, student-number digits and\n"
    "                                               orientation mark\n"
    "       quorvel-template --help\n"
    "Exit codes: 0 done, 1 the file is bad or cannot be read or written (or standard output\n"
    "cannot be written), 2 usage error.\n";

enum class Action { kHelp, kEncode, kDecode, kCheck };

struct Command {
  Action action = Action::kHelp;
  std::string input;   // the file read
  std::string output;  // the file written (encode)
};

// The command the arguments give, or nothing when they match none of the usages.
std::optional<Command> ParseCommand(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (argc == 2 && (verb == "--help" || verb == "-h")) return Command{Action::kHelp, {}, {}};
  if (verb == "encode" && argc == 4) return Command{Action::kEncode, argv[2], argv[3]};
  if (verb == "decode" && argc == 3) return Command{Action::kDecode, argv[2], {}};
  if (verb == "check" && argc == 3) return Command{Action::kCheck, argv[2], {}};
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
    case Action::kHelp:
      std::cout << kUsage;
      return kExitDone;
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
  const std::optional<Command> command = ParseCommand(argc, argv);
  if (!command) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  const int code = Run(*command);
  // What was listed or decoded must have reached standard output (not a full disk).
  if (quorvel::tools::StandardOutputLost(kProgram) && code == kExitDone) return kExitBadFile;
  return code;
}
