#include "template/points_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace quorvel {

namespace {

// The bytes isspace takes in the "C" locale.
bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

size_t ReadPointsPrefix(std::string_view text, PointsForm form, float& value) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* first = begin;
  std::chars_format format = std::chars_format::fixed;
  if (form == PointsForm::kCNumber) {
    format = std::chars_format::general;
    while (first != end && IsCSpace(*first)) ++first;
    // from_chars takes a "-" but no "+": skip the "+" here, and refuse "+-" as atof does.
    if (first != end && *first == '+') {
      ++first;
      if (first != end && *first == '-') return 0;
    }
  }
  float read = 0.0f;
  const auto [ptr, ec] = std::from_chars(first, end, read, format);
  if (ec != std::errc()) return 0;
  value = read;
  return static_cast<size_t>(ptr - begin);
}

std::optional<float> ParsePointsText(std::string_view text, PointsForm form) {
  float value = 0.0f;
  if (text.empty() || ReadPointsPrefix(text, form, value) != text.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value + 0.0f;  // no -0
}

std::string FormatPoints(float points) {
  std::array<char, 64> buf{};  // the longest fixed float, 3.4e38, has 39 digits
  const auto [ptr, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), points + 0.0f, std::chars_format::fixed);
  std::string text(buf.data(), ec == std::errc() ? ptr : buf.data());
  if (std::isfinite(points) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace quorvel
