#include "picture_codec/exif_orientation.h"

#include <cstdint>
#include <optional>

namespace quorvel::picture {

namespace {

// The tags OpenCV's EXIF reader takes from the first directory, and how many bytes each reads
// where its value points; a value out of bounds ends the reading there.
enum : uint16_t {
  kImageDescription = 0x010E,
  kMake = 0x010F,
  kModel = 0x0110,
  kOrientation = 0x0112,
  kXResolution = 0x011A,
  kYResolution = 0x011B,
  kResolutionUnit = 0x0128,
  kSoftware = 0x0131,
  kDateTime = 0x0132,
  kWhitePoint = 0x013E,
  kPrimaryChromaticities = 0x013F,
  kYCbCrCoefficients = 0x0211,
  kYCbCrPositioning = 0x0213,
  kReferenceBlackWhite = 0x0214,
  kCopyright = 0x8298,
};

constexpr uint32_t kEntrySize = 12;

class TiffReader {
 public:
  explicit TiffReader(std::span<const unsigned char> data) : data_(data) {
    // "II" little-endian; anything else is read big-endian, as OpenCV reads it.
    littleEndian_ = !data.empty() && (data.size() == 1 || data[0] == data[1]) && data[0] == 'I';
  }
  std::optional<uint32_t> U16(size_t at) const {
    if (at + 1 >= data_.size()) return std::nullopt;
    if (littleEndian_) return data_[at] | (data_[at + 1] << 8);
    return (data_[at] << 8) | data_[at + 1];
  }
  std::optional<uint32_t> U32(size_t at) const {
    if (at + 3 >= data_.size()) return std::nullopt;
    if (littleEndian_) {
      return data_[at] | (data_[at + 1] << 8) | (data_[at + 2] << 16) |
             (static_cast<uint32_t>(data_[at + 3]) << 24);
    }
    return (static_cast<uint32_t>(data_[at]) << 24) | (data_[at + 1] << 16) | (data_[at + 2] << 8) |
           data_[at + 3];
  }
  // A text value: its length and where it lies, both in bounds.
  bool StringFits(uint32_t entry) const {
    const std::optional<uint32_t> size = U32(size_t{entry} + 4);
    const std::optional<uint32_t> where = U32(size_t{entry} + 8);
    if (!size || !where) return false;
    const uint32_t end = *where + *size;  // wraps as a 32-bit sum, as OpenCV's does
    return *where <= data_.size() && end <= data_.size();
  }
  // `count` unsigned fractions (two 32-bit numbers each) where the entry's value points.
  bool FractionsFit(uint32_t entry, uint32_t count) const {
    const std::optional<uint32_t> where = U32(size_t{entry} + 8);
    if (!where) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t at = *where + 8 * i;
      if (!U32(at) || !U32(size_t{at} + 4)) return false;
    }
    return true;
  }

 private:
  std::span<const unsigned char> data_;
  bool littleEndian_ = false;
};

// Whether OpenCV's reader gets through the entry; for the orientation, its value.
bool ReadEntry(const TiffReader& tiff, uint32_t entry, uint32_t tag,
               std::optional<int>& orientation) {
  switch (tag) {
    case kImageDescription:
    case kMake:
    case kModel:
    case kSoftware:
    case kDateTime:
    case kCopyright:
      return tiff.StringFits(entry);
    case kXResolution:
    case kYResolution:
      return tiff.FractionsFit(entry, 1);
    case kWhitePoint:
      return tiff.FractionsFit(entry, 2);
    case kYCbCrCoefficients:
      return tiff.FractionsFit(entry, 3);
    case kPrimaryChromaticities:
    case kReferenceBlackWhite:
      return tiff.FractionsFit(entry, 6);
    case kResolutionUnit:
    case kYCbCrPositioning:
      return tiff.U16(size_t{entry} + 8).has_value();
    case kOrientation: {
      const std::optional<uint32_t> value = tiff.U16(size_t{entry} + 8);
      if (!value) return false;
      if (!orientation) orientation = static_cast<int>(*value);  // the first one counts
      return true;
    }
  }
  return true;
}

}  // namespace

int ExifOrientation(std::span<const unsigned char> data) {
  const TiffReader tiff(data);
  if (tiff.U16(2) != 0x2A) return 0;
  const std::optional<uint32_t> first = tiff.U32(4);
  if (!first) return 0;
  const std::optional<uint32_t> entries = tiff.U16(*first);
  if (!entries) return 0;
  std::optional<int> orientation;
  uint32_t entry = *first + 2;
  for (uint32_t i = 0; i < *entries; ++i, entry += kEntrySize) {
    const std::optional<uint32_t> tag = tiff.U16(entry);
    if (!tag || !ReadEntry(tiff, entry, *tag, orientation)) break;
  }
  return orientation.value_or(0);
}

const cv::Mat& ApplyOrientation(int orientation, cv::Mat& picture, cv::Mat& turned) {
  switch (orientation) {
    case 2:  // mirrored left to right
      cv::flip(picture, turned, 1);
      return turned;
    case 3:  // upside down
      cv::flip(picture, turned, -1);
      return turned;
    case 4:  // mirrored top to bottom
      cv::flip(picture, turned, 0);
      return turned;
    case 5:  // mirrored across the diagonal
      cv::transpose(picture, turned);
      return turned;
    case 6:  // stored a quarter turn counter-clockwise
      cv::rotate(picture, turned, cv::ROTATE_90_CLOCKWISE);
      return turned;
    case 7:  // mirrored across the other diagonal
      cv::transpose(picture, turned);
      cv::flip(turned, picture, -1);
      return picture;
    case 8:  // stored a quarter turn clockwise
      cv::rotate(picture, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
      return turned;
  }
  return picture;
}

}  // namespace quorvel::picture
