#include "picture_codec/header_size.h"

#include <cctype>
#include <cstring>

namespace quorvel::picture {

namespace {

bool StartsWith(std::span<const unsigned char> bytes, const char* text) {
  const size_t n = std::strlen(text);
  return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}

uint32_t Big(std::span<const unsigned char> b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
  return v;
}

uint32_t Little(std::span<const unsigned char> b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

bool Png(std::span<const unsigned char> b, HeaderSize& s) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return false;
  s = {"PNG", Big(b, 16, 4), Big(b, 20, 4)};
  return true;
}

bool Bmp(std::span<const unsigned char> b, HeaderSize& s) {
  constexpr size_t kFileHeader = 14;
  if (b.size() < kFileHeader + 4) return false;
  const uint32_t infoSize = Little(b, kFileHeader, 4);
  if (infoSize == 12) {  // OS/2 core header: 16-bit sizes
    if (b.size() < kFileHeader + 12) return false;
    s = {"BMP", Little(b, kFileHeader + 4, 2), Little(b, kFileHeader + 6, 2)};
    return true;
  }
  if (infoSize < 16 || b.size() < kFileHeader + 12) return false;
  // Signed 32-bit: a negative height is a picture stored top row first.
  const auto width = static_cast<int32_t>(Little(b, kFileHeader + 4, 4));
  const auto height = static_cast<int32_t>(Little(b, kFileHeader + 8, 4));
  auto magnitude = [](int32_t v) -> uint64_t {
    return static_cast<uint64_t>(v < 0 ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
  };
  s = {"BMP", magnitude(width), magnitude(height)};
  return true;
}

bool Tiff(std::span<const unsigned char> b, HeaderSize& s) {
  const bool little = b[0] == 'I';
  auto get = [&](size_t at, int n) { return little ? Little(b, at, n) : Big(b, at, n); };
  if (b.size() < 8 || get(2, 2) != 42) return false;  // BigTIFF (43) is not read here
  const size_t ifd = get(4, 4);
  if (ifd > b.size() || b.size() - ifd < 2) return false;
  const size_t entries = get(ifd, 2);
  constexpr uint32_t kWidthTag = 256, kLengthTag = 257, kShort = 3, kLong = 4;
  bool haveWidth = false, haveHeight = false;
  for (size_t i = 0; i < entries; ++i) {
    const size_t at = ifd + 2 + 12 * i;
    if (at > b.size() || b.size() - at < 12) return false;
    const uint32_t tag = get(at, 2);
    const uint32_t type = get(at + 2, 2);
    if (tag != kWidthTag && tag != kLengthTag) continue;
    if (type != kShort && type != kLong) return false;
    const uint32_t value = type == kShort ? get(at + 8, 2) : get(at + 8, 4);
    (tag == kWidthTag ? s.width : s.height) = value;
    (tag == kWidthTag ? haveWidth : haveHeight) = true;
  }
  s.format = "TIFF";
  return haveWidth && haveHeight;
}

bool WebP(std::span<const unsigned char> b, HeaderSize& s) {
  // "RIFF", size, "WEBP", then the first chunk's name and size at 12.
  constexpr size_t kData = 20;
  if (b.size() < kData + 10) return false;
  if (std::memcmp(b.data() + 12, "VP8X", 4) == 0) {  // extended: the canvas, 24 bits less one
    s = {"WebP", Little(b, kData + 4, 3) + uint64_t{1}, Little(b, kData + 7, 3) + uint64_t{1}};
    return true;
  }
  if (std::memcmp(b.data() + 12, "VP8L", 4) == 0) {  // lossless: 14 bits each, less one
    if (b[kData] != 0x2F) return false;
    const uint32_t bits = Little(b, kData + 1, 4);
    s = {"WebP", (bits & 0x3FFF) + uint64_t{1}, ((bits >> 14) & 0x3FFF) + uint64_t{1}};
    return true;
  }
  if (std::memcmp(b.data() + 12, "VP8 ", 4) == 0) {  // lossy: after the frame tag and start code
    if (b[kData + 3] != 0x9D || b[kData + 4] != 0x01 || b[kData + 5] != 0x2A) return false;
    s = {"WebP", Little(b, kData + 6, 2) & 0x3FFFu, Little(b, kData + 8, 2) & 0x3FFFu};
    return true;
  }
  return false;
}

bool Pnm(std::span<const unsigned char> b, HeaderSize& s) {
  size_t at = 2;
  uint64_t values[2] = {0, 0};
  for (uint64_t& v : values) {
    // White space and comments ("#" to the line end) before each number.
    while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
      if (b[at] == '#') {
        while (at < b.size() && b[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    if (at >= b.size() || !std::isdigit(b[at])) return false;
    for (; at < b.size() && std::isdigit(b[at]); ++at) {
      if (v > (uint64_t{1} << 40)) return false;  // no picture is that large; nor its number
      v = v * 10 + (b[at] - '0');
    }
  }
  s = {"PNM", values[0], values[1]};
  return true;
}

}  // namespace

bool ReadHeaderSize(std::span<const unsigned char> bytes, HeaderSize& size) {
  HeaderSize s;
  bool found = false;
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) {
    found = Png(bytes, s);
  } else if (StartsWith(bytes, "BM")) {
    found = Bmp(bytes, s);
  } else if (StartsWith(bytes, "II*") || StartsWith(bytes, "MM")) {
    found = Tiff(bytes, s);
  } else if (StartsWith(bytes, "RIFF") && bytes.size() >= 12 &&
             std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    found = WebP(bytes, s);
  } else if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
             std::isspace(bytes[2])) {
    found = Pnm(bytes, s);
  }
  if (found) size = s;
  return found;
}

}  // namespace quorvel::picture
