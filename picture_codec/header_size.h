// The size a picture file's header gives, read from the header alone: a picture is refused or
// decoded reduced before any pixel memory is taken for it.
#pragma once

#include <cstdint>
#include <span>

namespace quorvel::picture {

struct HeaderSize {
  const char* format = "";  // "PNG", "BMP", "TIFF", "WebP" or "PNM", for messages
  uint64_t width = 0;
  uint64_t height = 0;
};

// The width and height in the header of a PNG, BMP, TIFF (its first picture), WebP or PNM
// (PBM, PGM, PPM) file, before any EXIF turn. False for other formats, JPEG included (its frame
// header can lie anywhere: the grader reads it separately), and for a header cut short.
bool ReadHeaderSize(std::span<const unsigned char> bytes, HeaderSize& size);

}  // namespace quorvel::picture
