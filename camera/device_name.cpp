#include "camera/device_name.h"

namespace quorvel {
namespace {

// Length of the valid UTF-8 sequence that starts `text`, 0 when it is invalid or incomplete.
size_t SequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string CutDeviceName(std::string_view name, size_t maxBytes) {
  size_t end = 0;
  while (end < name.size() && name[end] != '\0') {
    const size_t length = SequenceLength(name.substr(end));
    if (length == 0 || end + length > maxBytes) break;
    end += length;
  }
  return std::string(name.substr(0, end));
}

}  // namespace quorvel
