#include "template/template_file.h"
#include "template/template_writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

const char* kExample =
    R"("xuanze","4","20","24","0","100","60","100","100","100","140","100","180")";

// A temporary template file, scrambled line by line with the key as the program's files are.
class TemplateFile {
 public:
  explicit TemplateFile(const std::vector<std::string>& plainLines, const std::string& eol = "\n",
                        bool lastEol = true) {
    // ctest runs every test in a process of its own, several at once: the process id keeps
    // their files apart.
    path_ = fs::temp_directory_path() /
            ("quorvel_tpl_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) +
             ".jpg.dat");
    std::ofstream out(path_, std::ios::binary);
    for (size_t i = 0; i < plainLines.size(); ++i) {
      out << XorScramble(plainLines[i], TemplateKey());
      if (i + 1 < plainLines.size() || lastEol) out << eol;
    }
  }
  TemplateFile(const TemplateFile&) = delete;
  TemplateFile& operator=(const TemplateFile&) = delete;
  ~TemplateFile() { fs::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
  static inline int counter_ = 0;
};

TEST(XorScramble, IsItsOwnInverseAndKeepsLength) {
  const std::string text = std::string("abc\0\xff xuanze", 12);
  const std::string s = XorScramble(text, "qvmtgs");
  EXPECT_EQ(s.size(), text.size());
  EXPECT_NE(s, text);
  EXPECT_EQ(XorScramble(s, "qvmtgs"), text);
  EXPECT_EQ(static_cast<unsigned char>(XorScramble("a", "b")[0]), 'a' ^ 'b');
  // The key position wraps: byte 6 uses key byte 0 again.
  EXPECT_EQ(XorScramble("aaaaaaa", "abcdef")[6], XorScramble("a", "abcdef")[0]);
}

TEST(TemplateKey, IsSixLowercaseLetters) {
  ASSERT_EQ(TemplateKey().size(), 6u);
  for (char c : TemplateKey()) EXPECT_TRUE(c >= 'a' && c <= 'z');
}

TEST(ReadLenientInt, Table) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"100", 100},
      {"  42", 42},
      {"\t-7", -7},
      {"+5", 5},
      {"12a", 12},
      {"a12", 0},
      {"", 0},
      {"-", 0},
      {"\"100", 0},
      {"0012", 12},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-99999999999999999999999", INT_MIN},
      {"99999999999999999999999999999999", INT_MAX},
      {"1 2", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLenientInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(SplitFields, Table) {
  using V = std::vector<std::string>;
  struct Case {
    std::string line;
    V fields;
  } cases[] = {
      {"a,b,c", V{"a", "b", "c"}},
      {"a,b,", V{"a", "b"}},  // a trailing comma adds no field
      {"a,,b", V{"a", "", "b"}},
      {"a,b,,", V{"a", "b", ""}},
      {",a", V{"", "a"}},
      {"abc", V{"abc"}},
      {"", V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitFields(c.line), c.fields) << c.line;
}

TEST(UnwrapField, Table) {
  EXPECT_EQ(UnwrapField("\"100\""), "100");
  EXPECT_EQ(UnwrapField("x100y"), "100");
  EXPECT_EQ(UnwrapField("100"), "0");  // unwrapped number loses its real digits
  EXPECT_EQ(UnwrapField("\"\""), "");
  EXPECT_EQ(UnwrapField("x"), "");  // too short to carry a value
  EXPECT_EQ(UnwrapField(""), "");
}

std::vector<std::string> Unwrapped(const std::string& line) {
  auto fields = SplitFields(line);
  for (auto& f : fields) f = UnwrapField(f);
  return fields;
}

TEST(ParseQuestionLine, WorkedExample) {
  QuestionItem q;
  q.keyMask = 5;
  q.gainedScore = 3.0f;
  ASSERT_EQ(ParseQuestionLine(q, Unwrapped(kExample)), 1);
  EXPECT_EQ(q.name, kQuestionKeyword);
  EXPECT_EQ(q.optionCount, 4);
  EXPECT_EQ(q.boxHeight, 20);
  EXPECT_EQ(q.boxWidth, 24);
  EXPECT_EQ(q.extraValue, 0);
  ASSERT_EQ(q.bubbles.size(), 4u);
  const int xs[] = {58, 98, 138, 178};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(q.bubbles[k].x, xs[k]);
    EXPECT_EQ(q.bubbles[k].y, 98);
    EXPECT_EQ(q.bubbles[k].darkCount, 0);
  }
  EXPECT_EQ(q.keyMask, 0);
  EXPECT_EQ(q.markedMask, 0);
  EXPECT_EQ(q.gainedScore, 0.0f);
  EXPECT_EQ(q.fullScore, 0.0f);
}

TEST(ParseQuestionLine, FieldCountRules) {
  struct Case {
    std::string line;
    int result;
    int options;
  } cases[] = {
      {R"("n","0","5","5","0")", 1, 0},  // no bubbles
      {R"("n","1","5","5","0","10","20")", 1, 1},
      {R"("n","1","5","5","0","10")", 0, 0},            // one field short
      {R"("n","1","5","5","0","10","20","30")", 0, 0},  // one field too many
      {R"("n","5","5","0")", 0, 0},                     // fewer than five
      {R"("n","-1","5","5","0")", 0, 0},                // negative count
      {R"("n","-2","5","5","0")", 0, 0},                // 5 + 2N = 1 must not be taken for a match
      {R"("n","2147483647","5","5","0")", 0, 0},        // 5 + 2N beyond 32 bits
      {R"("n","99999999999","5","5","0")", 0, 0},
      {R"("n","-2147483648","5","5","0")", 0, 0},
  };
  for (const Case& c : cases) {
    QuestionItem q;
    EXPECT_EQ(ParseQuestionLine(q, Unwrapped(c.line)), c.result) << c.line;
    if (c.result) {
      EXPECT_EQ(q.optionCount, c.options);
      EXPECT_EQ(q.bubbles.size(), static_cast<size_t>(c.options));
    }
  }
}

TEST(ParseQuestionLine, HugeCoordinatesSaturateInsteadOfOverflowing) {
  QuestionItem q;
  ASSERT_EQ(ParseQuestionLine(q, Unwrapped(R"("n","2","9999999999","-9999999999","0",)"
                                           R"("-2147483648","2147483647","1","1")")),
            1);
  EXPECT_EQ(q.boxHeight, INT_MAX);
  EXPECT_EQ(q.boxWidth, INT_MIN);
  EXPECT_EQ(q.bubbles[0].y, INT_MIN);  // row - 2 saturates low
  EXPECT_EQ(q.bubbles[0].x, INT_MAX - 2);
  EXPECT_EQ(q.bubbles[1].x, -1);
}

TEST(ParseQuestionLine, ShortFieldsReadAsEmpty) {
  // "4" unwraps to nothing: the option count reads 0, and five fields fit N = 0.
  QuestionItem q;
  EXPECT_EQ(ParseQuestionLine(q, Unwrapped(R"(x,4,"5","5","0")")), 1);
  EXPECT_EQ(q.name, "");
  EXPECT_EQ(q.optionCount, 0);
}

TEST(ReadTemplateFile, WorkedExampleAmongOtherLines) {
  TemplateFile f({"title line", "", kExample, "# comment", R"("n","1","8","9","3","50","70")"});
  QuestionList list;
  ASSERT_EQ(ReadTemplateFile(list, f.path(), kQuestionKeyword), 1);
  ASSERT_EQ(list.size(), 1u);  // the last line has no keyword
  EXPECT_EQ(list[0].bubbles[3].x, 178);
}

TEST(ReadTemplateFile, KeywordAnywhereAndAppendsWithoutClearing) {
  TemplateFile f({kExample, R"("q2","1","8","9","3","50","70","ab xuanze cd")"});
  QuestionList list(1);
  // The keyword inside a later field makes a question line; here it also adds a field, so the
  // count no longer fits N = 1 and the line is malformed after the first one was appended.
  EXPECT_EQ(ReadTemplateFile(list, f.path(), kQuestionKeyword), 0);
  EXPECT_EQ(list.size(), 2u);

  TemplateFile g({R"("q2","1","8","9","3","50","70xuanze")"});
  QuestionList list2;
  EXPECT_EQ(ReadTemplateFile(list2, g.path(), kQuestionKeyword), 1);
  ASSERT_EQ(list2.size(), 1u);
  EXPECT_EQ(list2[0].bubbles[0].x, 68);
}

TEST(ReadTemplateFile, LineEndsAndOddBytes) {
  const std::string q1 = R"("xuanze","1","8","9","0","12","34")";
  struct Case {
    const char* what;
    TemplateFile file;
    size_t questions;
  };
  Case cases[] = {
      {"LF", TemplateFile({q1, q1}), 2},
      {"CR LF", TemplateFile({q1, q1}, "\r\n"), 2},
      {"no final line end", TemplateFile({q1, q1}, "\n", false), 2},
      {"NUL bytes in a line", TemplateFile({q1 + std::string("\0\0", 2), q1}), 2},
      {"invalid UTF-8 in the name",
       TemplateFile({"\"\xff\xfe\xc3xuanze\",\"0\",\"1\",\"1\",\"0\""}), 1},
      {"no question line", TemplateFile({"hello", "", "world"}), 0},
      {"empty file", TemplateFile({}), 0},
  };
  for (Case& c : cases) {
    QuestionList list;
    EXPECT_EQ(ReadTemplateFile(list, c.file.path(), kQuestionKeyword), 1) << c.what;
    EXPECT_EQ(list.size(), c.questions) << c.what;
    for (const QuestionItem& q : list) {
      if (q.optionCount == 1) {
        EXPECT_EQ(q.bubbles[0].y, 10) << c.what;
        EXPECT_EQ(q.bubbles[0].x, 32) << c.what;
      }
    }
  }
}

TEST(ReadTemplateFile, ManyMegabytesReadLineByLine) {
  // 200 000 question lines, about 15 MB: read whole, one record each, nothing lost.
  const std::vector<std::string> lines(200000, kExample);
  TemplateFile f(lines);
  QuestionList list;
  ASSERT_EQ(ReadTemplateFile(list, f.path(), kQuestionKeyword), 1);
  ASSERT_EQ(list.size(), lines.size());
  EXPECT_EQ(list.back().bubbles[3].x, 178);
}

TEST(ReadTemplateFile, MalformedLineStopsWithEarlierRecordsKept) {
  TemplateFile f({kExample, R"("xuanze","2","8","9","0","12","34")", kExample});
  QuestionList list;
  LineError error;
  EXPECT_FALSE(ReadTemplateFileExplained(list, f.path(), kQuestionKeyword, &error));
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(ReadTemplateFile(list, f.path(), kQuestionKeyword), 0);
  EXPECT_EQ(list.size(), 2u);
}

// What the tools tell the teacher about a bad line: why it is bad, and the line as it reads.
TEST(ReadTemplateFile, MalformedLinesSayWhatIsWrong) {
  struct Case {
    std::string line;
    std::string says;
  } cases[] = {
      {R"("xuanze","1","8","9")",
       "it has 4 field(s), but a question line needs at least five: name, option count, window "
       "height, window width and a fifth number"},
      {R"("xuanze","-1","8","9","0")", "the option count -1 is negative"},
      {R"("xuanze","2","8","9","0","12","34")",
       "2 option(s) need 5 + 2 x 2 = 9 fields (a row and a column per option), but it has 7"},
  };
  for (const Case& c : cases) {
    TemplateFile f({"title", c.line});
    QuestionList list;
    LineError error;
    EXPECT_FALSE(ReadTemplateFileExplained(list, f.path(), kQuestionKeyword, &error));
    EXPECT_EQ(FormatLineError("t.dat", error),
              "t.dat:2: malformed question line (" + c.says + "): " + c.line);
  }
}

TEST(ReadTemplateFile, UnopenableFileIsTheWholeFilesError) {
  QuestionList list;
  LineError error;
  EXPECT_FALSE(ReadTemplateFileExplained(list, "/nonexistent/t.dat", kQuestionKeyword, &error));
  EXPECT_EQ(FormatLineError("/nonexistent/t.dat", error),
            "/nonexistent/t.dat: cannot open the template file: No such file or directory");
}

TEST(LineError, NamesFileLineAndColumnAsCompilersDo) {
  EXPECT_EQ(FormatLineError("t.dat", {3, 7, "bad byte"}), "t.dat:3:7: bad byte");
  EXPECT_EQ(FormatLineError("key.txt", {12, 0, "bad line"}), "key.txt:12: bad line");
  EXPECT_EQ(FormatLineError("x.dat", {0, 0, "cannot open"}), "x.dat: cannot open");
}

TEST(ReadTemplateFile, MissingFileLeavesListUnchanged) {
  QuestionList list(3);
  EXPECT_EQ(ReadTemplateFile(list, "/nonexistent/dir/t.jpg.dat", kQuestionKeyword), 0);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(ReadTemplateFile(list, fs::temp_directory_path().string(), kQuestionKeyword),
            0);  // a folder
  EXPECT_EQ(list.size(), 3u);
}

// Every line is scrambled from key byte 0. The expected bytes are worked out here one by one, and
// a file whose key runs on from line to line must not read, so that a writer or a reader that lets
// the key run on fails here.
TEST(ReadTemplateFile, KeyRestartsOnEveryLine) {
  const std::string& key = TemplateKey();
  const std::string line = kExample;  // 73 bytes: a key running on would be 1 byte further on
  ASSERT_NE((line.size() + 1) % key.size(), 0u);
  std::string restarting, runningOn;
  for (size_t i = 0; i < line.size(); ++i)
    restarting += static_cast<char>(line[i] ^ key[i % key.size()]);
  for (size_t i = 0; i < line.size(); ++i) {
    runningOn +=
        static_cast<char>(line[i] ^ key[(line.size() + 1 + i) % key.size()]);  // after line 1 + LF
  }
  const std::string file = restarting + "\n" + restarting + "\n";

  const ScrambleResult written = ScrambleTemplateText(line + "\n" + line + "\n");
  ASSERT_TRUE(written.ok);
  EXPECT_EQ(written.data, file);
  EXPECT_EQ(UnscrambleTemplateText(file), line + "\n" + line + "\n");

  std::istringstream restarted(file);
  QuestionList list;
  ASSERT_TRUE(ReadTemplateStream(list, restarted, kQuestionKeyword, nullptr));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].bubbles[3].x, 178);

  std::istringstream ranOn(restarting + "\n" + runningOn + "\n");
  QuestionList one;
  ASSERT_TRUE(ReadTemplateStream(one, ranOn, kQuestionKeyword, nullptr));
  EXPECT_EQ(one.size(), 1u);  // the second line does not unscramble to a question
}

TEST(ScrambleTemplateText, RoundTripsThroughTheReader) {
  QuestionItem q;
  q.name = kQuestionKeyword;
  q.optionCount = 3;
  q.boxHeight = 14;
  q.boxWidth = 16;
  q.bubbles = {{58, 98, 0}, {98, 98, 0}, {138, 98, 0}};
  const std::string line = FormatQuestionLine(q).value();
  const ScrambleResult r = ScrambleTemplateText("sheet 1\r\n" + line + "\n" + line);
  ASSERT_TRUE(r.ok);
  const fs::path p = fs::temp_directory_path() /
                     ("quorvel_roundtrip_" + std::to_string(::getpid()) + ".jpg.dat");
  std::ofstream(p, std::ios::binary) << r.data;
  QuestionList list;
  ASSERT_EQ(ReadTemplateFile(list, p.string(), kQuestionKeyword), 1);
  fs::remove(p);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].bubbles[2].x, 138);
  EXPECT_EQ(list[1].bubbles[2].y, 98);
  EXPECT_EQ(list[1].boxWidth, 16);
  EXPECT_EQ(UnscrambleTemplateText(r.data), "sheet 1\n" + line + "\n" + line + "\n");
}

TEST(ScrambleTemplateText, RefusesBytesThatWouldBecomeLineEnds) {
  const std::string& key = TemplateKey();
  std::string toLf = "ab";
  toLf += static_cast<char>(key[2] ^ '\n');
  ScrambleResult r = ScrambleTemplateText("fine\n" + toLf + "\n");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.data.empty());
  EXPECT_EQ(FormatLineError("plain.txt", r.error),
            "plain.txt:2:3: this byte scrambles to a line end and cannot be stored; change the "
            "text there");

  std::string toCrAtEnd = "a";
  toCrAtEnd += static_cast<char>(key[1] ^ '\r');
  r = ScrambleTemplateText(toCrAtEnd);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.line, 1);
  EXPECT_EQ(r.error.column, 2);
}

TEST(TemplateKey, KeywordAndDigitsNeverScrambleToLineEnds) {
  // Question lines are mostly the keyword, digits, quotes and commas; none of them may turn into
  // LF or CR under any key byte, or the sheet maker could write unreadable files.
  for (char c : std::string(kQuestionKeyword) + "0123456789\",-+ ") {
    for (char k : TemplateKey()) {
      EXPECT_NE(c ^ k, '\n') << c << k;
      EXPECT_NE(c ^ k, '\r') << c << k;
    }
  }
}

TEST(FormatQuestionLine, RefusesNamesThatWouldNotReadBack) {
  QuestionItem q;
  q.name = "a,b";
  EXPECT_FALSE(FormatQuestionLine(q).has_value());
  q.name = "xuanze 题1";
  EXPECT_TRUE(FormatQuestionLine(q).has_value());
}

}  // namespace
}  // namespace quorvel
