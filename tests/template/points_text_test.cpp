// Points as text: the forms each reader takes, what the writer writes, and that neither listens
// to the locale's decimal comma.
#include "template/points_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/template/comma_locale.h"

namespace quorvel {
namespace {

constexpr float kNoNumber = -99.0f;  // stands for "refused" in the tables

float Parsed(std::string_view text, PointsForm form) {
  return ParsePointsText(text, form).value_or(kNoNumber);
}

struct ParseCase {
  const char* text;
  float decimal;  // PointsForm::kDecimal, as answer-key files
  float cNumber;  // PointsForm::kCNumber, as command lines
};

const ParseCase kParseCases[] = {
    {"2", 2.0f, 2.0f},
    {"1.5", 1.5f, 1.5f},
    {".5", 0.5f, 0.5f},
    {"1.", 1.0f, 1.0f},
    {"0.25", 0.25f, 0.25f},
    {"-1.5", -1.5f, -1.5f},     // a sign is read; callers refuse negative points
    {"+1", kNoNumber, 1.0f},    // strtod takes a plus, key files do not
    {"1e1", kNoNumber, 10.0f},  // nor an exponent
    {" 1", kNoNumber, 1.0f},    // nor white space in front
    {"\n1", kNoNumber, 1.0f},
    {"1 ", kNoNumber, kNoNumber},   // the whole text, nothing after it
    {"1,5", kNoNumber, kNoNumber},  // never a decimal comma
    {"2,0", kNoNumber, kNoNumber},
    {"1.5x", kNoNumber, kNoNumber},
    {"+-1", kNoNumber, kNoNumber},
    {"", kNoNumber, kNoNumber},
    {".", kNoNumber, kNoNumber},
    {"x", kNoNumber, kNoNumber},
    {"inf", kNoNumber, kNoNumber},  // read, but no finite number
    {"nan", kNoNumber, kNoNumber},
    {"1e39", kNoNumber, kNoNumber},  // beyond a float
    {"400000000000000000000000000000000000000", kNoNumber, kNoNumber},
    {"0x10", kNoNumber, kNoNumber},  // no hexadecimal
};

TEST(PointsText, EachFormTakesItsNumbersAndNoOthers) {
  for (const ParseCase& c : kParseCases) {
    EXPECT_EQ(Parsed(c.text, PointsForm::kDecimal), c.decimal) << '"' << c.text << '"';
    EXPECT_EQ(Parsed(c.text, PointsForm::kCNumber), c.cNumber) << '"' << c.text << '"';
  }
  const std::optional<float> minusZero = ParsePointsText("-0", PointsForm::kDecimal);
  ASSERT_TRUE(minusZero);
  EXPECT_FALSE(std::signbit(*minusZero));  // written back as "0.0", never "-0.0"
}

// The leading number as atof takes it: the answer grid's cells read this way.
TEST(PointsText, PrefixIsTheLeadingNumber) {
  struct Case {
    const char* text;
    size_t length;
    float value;
  } cases[] = {
      {"1.5 points", 3, 1.5f}, {" +2.0", 5, 2.0f},      {"1,5", 1, 1.0f},   {"none", 0, kNoNumber},
      {"+-1", 0, kNoNumber},   {"1e999", 0, kNoNumber}, {"", 0, kNoNumber},
  };
  for (const Case& c : cases) {
    float value = kNoNumber;
    EXPECT_EQ(ReadPointsPrefix(c.text, PointsForm::kCNumber, value), c.length) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(PointsText, FormatWritesWhatReadsBack) {
  struct Case {
    float points;
    const char* text;
  } cases[] = {
      {0.0f, "0.0"},
      {-0.0f, "0.0"},
      {2.0f, "2.0"},
      {1.5f, "1.5"},
      {0.5f, "0.5"},
      {1.25f, "1.25"},
      {0.1f, "0.1"},
      {100.0f, "100.0"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440.0"},
  };
  for (const Case& c : cases) {
    const std::string text = FormatPoints(c.points);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ParsePointsText(text, PointsForm::kDecimal), c.points + 0.0f) << text;
  }
}

// A German desktop sets a decimal comma; files written and read there are the same as anywhere.
TEST(PointsText, DecimalCommaLocaleChangesNothing) {
  const test_support::CommaLocale comma;
  ASSERT_TRUE(comma.active()) << "no locale with a decimal comma (install locales-all)";
  for (const ParseCase& c : kParseCases) {
    EXPECT_EQ(Parsed(c.text, PointsForm::kDecimal), c.decimal) << '"' << c.text << '"';
    EXPECT_EQ(Parsed(c.text, PointsForm::kCNumber), c.cNumber) << '"' << c.text << '"';
  }
  EXPECT_EQ(FormatPoints(2.0f), "2.0");
  EXPECT_EQ(FormatPoints(1.5f), "1.5");
}

}  // namespace
}  // namespace quorvel
