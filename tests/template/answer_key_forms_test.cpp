// Key files of several forms: headers, maps and option orders, what is refused and on which
// line, forms taken from form A through a map, and writing the file back.
#include "template/answer_key_forms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "template/answer_letters.h"

namespace quorvel {
namespace {

struct Parsed {
  bool ok = false;
  ExamKeys keys;
  LineError error;
};

Parsed Parse(std::string_view text) {
  Parsed p;
  p.ok = ParseExamKeys(text, p.keys, &p.error);
  return p;
}

// The letters of a form's key entries, "A,-,BD".
std::string Letters(const std::vector<AnswerKeyEntry>& entries) {
  std::string s;
  for (const AnswerKeyEntry& e : entries)
    s += (s.empty() ? "" : ",") + MaskToLettersOrDash(e.keyMask);
  return s;
}

TEST(AnswerKeyForms, AFileOfOneFormIsFormA) {
  const Parsed p = Parse("# key\nA 1 0 0\nBD 2 1 0\n-\n");
  ASSERT_TRUE(p.ok) << p.error.message;
  ASSERT_EQ(p.keys.forms.size(), 1u);
  EXPECT_EQ(p.keys.forms[0].form, 0);
  EXPECT_EQ(Letters(p.keys.forms[0].entries), "A,BD,-");
  EXPECT_TRUE(p.keys.forms[0].questionMap.empty());
}

// Each row: a key file, then every form's letters as FormEntries gives them (forms in file order).
TEST(AnswerKeyForms, FormsReadTheirKeysOrTakeFormAsThroughTheMap) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> letters;
  };
  const Case cases[] = {
      {"own key lines", "A 1 0 0\nB 1 0 0\n[form B]\nC 1 0 0\nD 1 0 0\n", {"A,B", "C,D"}},
      {"an explicit form A header", "[form A]\nA 1 0 0\n[Form b]\nB 1 0 0\n", {"A", "B"}},
      {"map only: B's question 1 is A's 3",
       "A 1 0 0\nB 1 0 0\nCD 1 0 0\n[form B]\nmap 3 1 2\n",
       {"A,B,CD", "CD,A,B"}},
      {"map over two lines",
       "A 1 0 0\nB 1 0 0\nC 1 0 0\n[form B]\nmap 2\nmap 3 1\n",
       {"A,B,C", "B,C,A"}},
      {"options only: B prints A's options of question 2 as BADC",
       "A 1 0 0\nBD 1 0 0\n[form B]\noptions 2 BADC\n",
       {"A,BD", "A,AC"}},
      {"map and options: the options belong to B's own question",
       "A 1 0 0\nC 1 0 0\n[form B]\nmap 2 1\noptions 1 CBA\n",
       {"A,C", "A,A"}},
      {"options shorter than the key: D keeps its place",
       "AD 1 0 0\n[form B]\noptions 1 BCA\n",
       {"AD", "CD"}},
      {"a header alone: the same key", "A 1 0 0\n[form C]\n", {"A", "A"}},
      {"four forms, header spacing and comments",
       "A 1 0 0\nB 1 0 0\n[ form B ]  # swapped\nmap 2 1\n[form C]\nD 1 0 0\nC 1 0 0\n[form D]\n"
       "options 1 DCBA\n",
       {"A,B", "B,A", "D,C", "D,B"}},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.text);
    ASSERT_TRUE(p.ok) << c.what << ": " << p.error.message;
    ASSERT_EQ(p.keys.forms.size(), c.letters.size()) << c.what;
    for (size_t f = 0; f < c.letters.size(); ++f) {
      EXPECT_EQ(Letters(FormEntries(p.keys, f)), c.letters[f]) << c.what << ", form " << f;
    }
  }
}

TEST(AnswerKeyForms, AMappedFormTakesThePointsOfItsQuestionOnFormA) {
  const Parsed p = Parse("A 1 0 0\nB 2 1 0\nC 3 0 0\n[form B]\nmap 3 1 2\n");
  ASSERT_TRUE(p.ok) << p.error.message;
  EXPECT_EQ(KeyFormLetter(p.keys.forms[1].form), 'B');
  const std::vector<AnswerKeyEntry> b = FormEntries(p.keys, 1);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].fullScore, 3.0f);
  EXPECT_EQ(b[1].fullScore, 1.0f);
  EXPECT_EQ(b[2].fullScore, 2.0f);
  EXPECT_EQ(FormEntries(p.keys, 1)[2].partialScore, 1.0f);
}

TEST(AnswerKeyForms, RefusesFormsThatDoNotFitNamingTheLine) {
  struct Case {
    const char* text;
    int64_t line;
    const char* says;
  };
  const Case cases[] = {
      {"A 1 0 0\n[form]\n", 2, "written as \"[form B]\""},
      {"A 1 0 0\n[form I]\n", 2, "letters A to H"},
      {"A 1 0 0\n[form B\n", 2, "written as"},
      {"A 1 0 0\n[exam B]\n", 2, "written as"},
      {"A 1 0 0\n[form B]\nB 1 0 0\n[form B]\n", 4, "form B is given twice"},
      {"A 1 0 0\n[form A]\n", 2, "form A is given twice"},
      {"[form B]\nA 1 0 0\n[form A]\n", 3, "form A comes first"},
      {"A 1 0 0\nmap 1\n", 2, "belongs under the header of another form"},
      {"A 1 0 0\noptions 1 BA\n", 2, "belongs under the header of another form"},
      {"[form B]\nA 1 0 0\n", 1, "form A has no key lines"},
      {"A 1 0 0\nB 1 0 0\n[form B]\nC 1 0 0\n", 3, "form B has 1 key line(s) but form A has 2"},
      {"A 1 0 0\nB 1 0 0\n[form B]\nmap 1\n", 4, "names 1 question(s) but form A has 2"},
      {"A 1 0 0\nB 1 0 0\n[form B]\nmap 1 1\n", 4, "names question 1 twice"},
      {"A 1 0 0\nB 1 0 0\n[form B]\nmap 2 3\n", 4, "names question 3 but form A has 2"},
      {"A 1 0 0\n[form B]\nmap 0\n", 3, "'0' in the map is not a question number"},
      {"A 1 0 0\n[form B]\nmap x\n", 3, "'x' in the map"},
      {"A 1 0 0\n[form B]\nmap +1\n", 3, "'+1' in the map"},
      {"A 1 0 0\n[form B]\noptions 1\n", 3, "\"options QUESTION LETTERS\""},
      {"A 1 0 0\n[form B]\noptions 1 BB\n", 3, "the options 'BB' are not the letters A to B"},
      {"A 1 0 0\n[form B]\noptions 1 ACB3\n", 3, "not the letters A to D"},
      {"A 1 0 0\n[form B]\noptions 1 BD\n", 3, "not the letters A to B"},
      {"A 1 0 0\n[form B]\noptions 1 A\n", 3, "not the letters"},
      {"A 1 0 0\n[form B]\noptions 2 BA\n", 3,
       "question 2 is not one of the 1 questions of form B"},
      {"A 1 0 0\n[form B]\noptions 1 BA\noptions 1 AB\n", 4,
       "already has its options given on "
       "line 3"},
      {"A 1 0 0\n[form B]\nE 1 0 0\n", 3, "'E' is not an answer"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.text);
    EXPECT_FALSE(p.ok) << c.text;
    EXPECT_EQ(p.error.line, c.line) << c.text << " -> " << p.error.message;
    EXPECT_NE(p.error.message.find(c.says), std::string::npos)
        << c.text << " -> " << p.error.message;
  }
}

// What the file holds (maps, option orders, own keys, a derived form) survives a write and a read.
TEST(AnswerKeyForms, WrittenKeysReadBackEqual) {
  ExamKeys keys;
  keys.forms.push_back(
      {0, {{1, 2.0f, 1.0f, 0.0f, 0}, {0b1010, 0.25f, 0.0f, 0.5f, 0}, {0, 0, 0, 0, 0}}, {}, {}});
  keys.forms.push_back({2, {}, {2, 0, 1}, {{1, "BADC"}}});
  keys.forms.push_back({1, {{4, 1, 0, 0, 0}, {8, 1, 0, 0, 0}, {1, 3, 0, 0, 0}}, {}, {{0, "CAB"}}});
  const std::string text = ExamKeysFileText(keys);
  EXPECT_NE(text.find("\n[form C]\nmap 3 1 2\noptions 2 BADC\n"), std::string::npos) << text;
  const Parsed p = Parse(text);
  ASSERT_TRUE(p.ok) << p.error.message << "\n" << text;
  ASSERT_EQ(p.keys.forms.size(), keys.forms.size());
  for (size_t f = 0; f < keys.forms.size(); ++f) {
    const FormKey& want = keys.forms[f];
    const FormKey& got = p.keys.forms[f];
    EXPECT_EQ(got.form, want.form);
    EXPECT_EQ(got.questionMap, want.questionMap);
    EXPECT_EQ(got.optionOrders, want.optionOrders);
    ASSERT_EQ(got.entries.size(), want.entries.size()) << f;
    for (size_t i = 0; i < want.entries.size(); ++i) {
      EXPECT_EQ(got.entries[i].keyMask, want.entries[i].keyMask);
      EXPECT_EQ(got.entries[i].fullScore, want.entries[i].fullScore);
      EXPECT_EQ(got.entries[i].partialScore, want.entries[i].partialScore);
      EXPECT_EQ(got.entries[i].wrongScore, want.entries[i].wrongScore);
    }
  }
  // One form only: the text a key of one form always had.
  ExamKeys one;
  one.forms.push_back(keys.forms[0]);
  EXPECT_EQ(ExamKeysFileText(one), AnswerKeyFileText(keys.forms[0].entries));
}

TEST(AnswerKeyForms, OptionOrdersTurnMarksBothWays) {
  struct Case {
    int32_t onForm;
    const char* letters;
    int32_t onA;
  };
  const Case cases[] = {
      {0b0001, "BADC", 0b0010},  // this form's A is A's B
      {0b0100, "BADC", 0b1000},    {0b0101, "BADC", 0b1010},
      {0b1000, "BCA", 0b1000},  // beyond the letters: kept
      {0b0011, "", 0b0011},        {0, "DCBA", 0},
      {0b10000, "EDCBA", 0b00001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskOnFormA(c.onForm, c.letters), c.onA) << c.letters << " " << c.onForm;
    EXPECT_EQ(MaskFromFormA(c.onA, c.letters), c.onForm) << c.letters << " " << c.onA;
  }
}

TEST(AnswerKeyForms, ReadingAFileGivesEveryFormAndTheSingleFormReaderFormA) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("quorvel_forms_" + std::to_string(::getpid()) + ".txt"))
                               .string();
  std::ofstream(path) << "A 1 0 0\nB 1 0 0\n[form B]\nmap 2 1\n";
  ExamKeys keys;
  std::string error;
  ASSERT_TRUE(ReadExamKeysFile(path, keys, &error)) << error;
  EXPECT_EQ(keys.forms.size(), 2u);
  std::vector<AnswerKeyEntry> entries;
  ASSERT_TRUE(ReadAnswerKeyFile(path, entries, &error)) << error;
  EXPECT_EQ(Letters(entries), "A,B");
  std::ofstream(path) << "A 1 0 0\n[form B]\nmap 2\n";
  EXPECT_FALSE(ReadExamKeysFile(path, keys, &error));
  EXPECT_EQ(error.rfind(path + ":3: ", 0), 0u) << error;
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace quorvel
