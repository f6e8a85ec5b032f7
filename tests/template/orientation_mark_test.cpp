// The orientation line of a template: passed over by the question reader, read with its window,
// refused when malformed or given twice, and written so that it reads back.
#include "template/orientation_mark.h"

#include <gtest/gtest.h>

#include <sstream>

#include "template/template_file.h"
#include "tests/template/scrambled_lines.h"

namespace quorvel {
namespace {

const char* kQuestion = R"("xuanze","2","10","12","0","200","60","200","100")";
const char* kMark = R"("fangxiang","1","9","8","0","40","600")";

using testing::Scrambled;

OrientationMarkRead Read(const std::string& data) {
  std::istringstream in(data);
  return ReadOrientationMarkStream(in);
}

TEST(OrientationMark, TheQuestionReaderPassesOverItAndItsReaderTakesIt) {
  const std::string data = Scrambled({kMark, kQuestion});
  std::istringstream in(data);
  QuestionList questions;
  ASSERT_TRUE(ReadTemplateStream(questions, in, kQuestionKeyword, nullptr));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].optionCount, 2);

  const OrientationMarkRead read = Read(data);
  ASSERT_TRUE(read.ok);
  ASSERT_TRUE(read.mark);
  EXPECT_EQ(read.mark->y, 38);  // row first, each 2 more than the corner
  EXPECT_EQ(read.mark->x, 598);
  EXPECT_EQ(read.mark->boxHeight, 9);
  EXPECT_EQ(read.mark->boxWidth, 8);
  // A template without the line has no mark, and that is no error.
  const OrientationMarkRead none = Read(Scrambled({kQuestion}));
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.mark);
}

TEST(OrientationMark, BadLinesAndASecondMarkAreNamedByLine) {
  const struct {
    const char* what;
    std::string line;
    const char* message;
  } cases[] = {
      {"six fields", R"("fangxiang","1","9","8","0","40")", "needs 7"},
      {"two options", R"("fangxiang","2","9","8","0","40","600")", "option count is 2"},
      {"no window", R"("fangxiang","1","0","8","0","40","600")", "both must be 1 or more"},
      {"a second mark", kMark, "a second orientation line (the first is on line 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OrientationMarkRead read = Read(Scrambled({kQuestion, kMark, c.line}));
    EXPECT_FALSE(read.ok);
    EXPECT_FALSE(read.mark);
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0].line, 3);
    EXPECT_NE(read.errors[0].message.find(c.message), std::string::npos) << read.errors[0].message;
  }
}

TEST(OrientationMark, WrittenLinesReadBack) {
  const OrientationMark mark{"fangxiang", 601, 12, 7, 9};
  const std::optional<std::string> line = FormatOrientationLine(mark);
  ASSERT_TRUE(line);
  const OrientationMarkRead read = Read(Scrambled({*line}));
  ASSERT_TRUE(read.ok && read.mark);
  EXPECT_EQ(read.mark->x, 601);
  EXPECT_EQ(read.mark->y, 12);
  EXPECT_EQ(read.mark->boxWidth, 7);
  EXPECT_EQ(read.mark->boxHeight, 9);
  for (const char* name : {"mark", "fangxiang xuanze", "fangxiang,1"}) {
    OrientationMark bad = mark;
    bad.name = name;
    EXPECT_FALSE(FormatOrientationLine(bad)) << name;
  }
}

}  // namespace
}  // namespace quorvel
