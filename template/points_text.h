// Points as text. Answer-key files, command lines and the answer grid all write points with "." as
// the decimal point, whatever the locale says, so a file written under one locale reads the same
// under any other. Every reader and writer of points goes through here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The forms of number the readers accept.
enum class PointsForm {
  // Digits with an optional "." fraction, an optional leading "-" and nothing else: "2", "1.5",
  // ".5". No white space, no "+", no exponent. Answer-key files.
  kDecimal,
  // As atof and strtod read in the "C" locale, hexadecimal aside: leading white space, "+" or "-",
  // digits with an optional "." fraction and an optional exponent ("2.5e1"), "inf" and "nan".
  // Command lines and the answer grid's cells.
  kCNumber,
};

// Reads the number of the given form at the start of text. Returns how many bytes it took, or 0
// when text does not start with such a number or the number is beyond the range of a float; value
// is set only when a number was taken.
size_t ReadPointsPrefix(std::string_view text, PointsForm form, float& value);

// The whole text as one finite number of the given form; nothing when any byte is left over, the
// number is infinite or not a number, or there is none. "-0" gives 0.
std::optional<float> ParsePointsText(std::string_view text, PointsForm form);

// Points as files write them: the shortest text that reads back as the same float, with "." and at
// least one decimal ("2.0", "1.5", "1.25"); kDecimal reads every one of them back.
std::string FormatPoints(float points);

}  // namespace quorvel
