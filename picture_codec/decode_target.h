// What a decoder is asked for: 8-bit BGR or 8-bit gray pixels, and the largest picture it makes.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::picture {

enum class Channels {
  kColor,  // 8-bit BGR, whatever the file holds (gray repeated, alpha dropped, 16 bits cut to 8)
  kGray,   // 8-bit gray
};

// Pictures up to 2^20 pixels a side and 2^28 (268 megapixels) in all are decoded, after the JPEG
// reduction: a header that claims more is more likely damaged than a picture, and decoding it
// would take up to 800 MB (OpenCV allows 2^30 pixels, 3 GB in colour). The largest phone photos
// are decoded reduced, far below it.
inline bool SizeIsReadable(uint64_t width, uint64_t height) {
  constexpr uint64_t kMaxSide = uint64_t{1} << 20;
  constexpr uint64_t kMaxPixels = uint64_t{1} << 28;
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

inline std::string TooLargeMessage(uint64_t width, uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) +
         " pixels is more than a picture can have";
}

}  // namespace quorvel::picture
