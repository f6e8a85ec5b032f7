// quorvel-template: scrambles, unscrambles and checks sheet template files written by hand.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "template/template_file.h"
#include "template/template_writer.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvel-template encode PLAIN OUT.dat   scramble a plain text template line by line\n"
    "       quorvel-template decode IN.dat          print the plain text of a template file\n"
    "       quorvel-template check IN.dat           read the file as the program does and list\n"
    "                                               its questions\n"
    "       quorvel-template --help\n"
    "Exit codes: 0 done, 1 the file is bad or cannot be read or written, 2 usage error.\n";

bool ReadAll(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

int Encode(const char* plainPath, const char* outPath) {
  std::string plain;
  if (!ReadAll(plainPath, plain)) {
    std::cerr << "quorvel-template: cannot read " << plainPath << ": " << std::strerror(errno)
              << "\n";
    return 1;
  }
  const quorvel::ScrambleResult r = quorvel::ScrambleTemplateText(plain);
  if (!r.ok) {
    std::cerr
        << plainPath << ":" << r.badLine << ":" << r.badColumn
        << ": this byte scrambles to a line end and cannot be stored; change the text there\n";
    return 1;
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out << r.data;
  out.close();
  if (!out) {
    std::cerr << "quorvel-template: cannot write " << outPath << "\n";
    return 1;
  }
  return 0;
}

int Decode(const char* path) {
  std::string data;
  if (!ReadAll(path, data)) {
    std::cerr << "quorvel-template: cannot read " << path << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::cout << quorvel::UnscrambleTemplateText(data);
  return std::cout ? 0 : 1;
}

int Check(const char* path) {
  quorvel::QuestionList list;
  const quorvel::TemplateReadReport r =
      quorvel::ReadTemplateFileReport(list, path, quorvel::kQuestionKeyword);
  for (size_t i = 0; i < list.size(); ++i) {
    const quorvel::QuestionItem& q = list[i];
    std::cout << (i + 1) << ": name \"" << q.name << "\", " << q.optionCount << " options, window "
              << q.boxWidth << "x" << q.boxHeight << " (width x height), corners";
    for (size_t k = 0; k < q.bubbles.size(); ++k) {
      std::cout << " " << static_cast<char>(k < 26 ? 'A' + k : '?') << "(" << q.bubbles[k].x << ","
                << q.bubbles[k].y << ")";
    }
    std::cout << "\n";
  }
  if (r.result == 1) {
    std::cout << path << ": " << list.size() << " question(s), file read completely\n";
    return 0;
  }
  if (r.badLine == 0) {
    std::cerr << path << ": cannot be opened or read: " << std::strerror(errno) << "\n";
  } else {
    std::cerr << path << ":" << r.badLine
              << ": malformed question line (it needs at least five fields and exactly 5 + 2 x N "
                 "fields for N options, with N not negative): "
              << r.badLineText << "\n";
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "encode" && argc == 4) return Encode(argv[2], argv[3]);
  if (cmd == "decode" && argc == 3) return Decode(argv[2]);
  if (cmd == "check" && argc == 3) return Check(argv[2]);
  std::cerr << kUsage;
  return 2;
}
