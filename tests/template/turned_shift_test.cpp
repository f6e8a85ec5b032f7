// The turned-shift line of a template: passed over by the question reader, read with its shift,
// refused when malformed, out of range or given twice, and written so that it reads back.
#include "template/turned_shift.h"

#include <gtest/gtest.h>

#include <sstream>

#include "template/template_file.h"
#include "tests/template/scrambled_lines.h"

namespace quorvel {
namespace {

const char* kQuestion = R"("xuanze","2","10","12","0","200","60","200","100")";
const char* kShift = R"("daozhi","1","107","-3")";

using testing::Scrambled;

TurnedShiftRead Read(const std::string& data) {
  std::istringstream in(data);
  return ReadTurnedShiftStream(in);
}

TEST(TurnedShift, TheQuestionReaderPassesOverItAndItsReaderTakesIt) {
  const std::string data = Scrambled({kQuestion, kShift});
  std::istringstream in(data);
  QuestionList questions;
  ASSERT_TRUE(ReadTemplateStream(questions, in, kQuestionKeyword, nullptr));
  ASSERT_EQ(questions.size(), 1u);

  const TurnedShiftRead read = Read(data);
  ASSERT_TRUE(read.ok);
  ASSERT_TRUE(read.shift);
  EXPECT_EQ(read.shift->rows, 107);  // rows first
  EXPECT_EQ(read.shift->columns, -3);
  // A template without the line has no shift, and that is no error.
  const TurnedShiftRead none = Read(Scrambled({kQuestion}));
  EXPECT_TRUE(none.ok);
  EXPECT_FALSE(none.shift);
}

TEST(TurnedShift, BadLinesAndASecondShiftAreNamedByLine) {
  const struct {
    const char* what;
    std::string line;
    const char* message;
  } cases[] = {
      {"three fields", R"("daozhi","1","107")", "needs 4"},
      {"two options", R"("daozhi","2","107","0")", "option count is 2"},
      {"too far down", R"("daozhi","1","1001","0")", "each must lie within 1000"},
      {"too far left", R"("daozhi","1","0","-1001")", "each must lie within 1000"},
      {"a second shift", kShift, "a second turned-shift line (the first is on line 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TurnedShiftRead read = Read(Scrambled({kQuestion, kShift, c.line}));
    EXPECT_FALSE(read.ok);
    EXPECT_FALSE(read.shift);
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0].line, 3);
    EXPECT_NE(read.errors[0].message.find(c.message), std::string::npos) << read.errors[0].message;
  }
}

TEST(TurnedShift, WrittenLinesReadBackAndShiftsOutOfRangeAreNotWritten) {
  for (const TurnedShift shift : {TurnedShift{107, 0}, TurnedShift{-1000, 1000}}) {
    const std::optional<std::string> line = FormatTurnedShiftLine(shift);
    ASSERT_TRUE(line);
    const TurnedShiftRead read = Read(Scrambled({*line}));
    ASSERT_TRUE(read.ok && read.shift);
    EXPECT_EQ(*read.shift, shift);
  }
  EXPECT_FALSE(FormatTurnedShiftLine({1001, 0}));
  EXPECT_FALSE(FormatTurnedShiftLine({0, -1001}));
}

}  // namespace
}  // namespace quorvel
