#include "tools/grade/picture_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/reading_confidence.h"
#include "picture_codec/header_size.h"
#include "template/frame_size.h"

namespace quorvel {

namespace {

constexpr const char* kStatusPortrait = "portrait";
constexpr int kReductions[] = {8, 4, 2};

// JPEG markers that carry no length (start and end of image, restart markers, TEM).
bool StandsAlone(unsigned char marker) {
  return marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Start-of-frame markers: C0..CF except DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameHeader(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

constexpr const char* kUnreadable =
    "cannot read the picture (missing, unreadable or not an image file)";

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& bytes) {
  // A folder opens as a stream too, and tells a size it does not have.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // A file of known size is read in one go: through a stream iterator, byte by byte, a 2 MB photo
  // took 16 ms, nearly as long as decoding it. Streams without a size (pipes) are read that way.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || !in.seekg(0, std::ios::beg)) {
    in.clear();
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  }
  bytes.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  bytes.resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
}

bool JpegSize(std::span<const unsigned char> bytes, cv::Size& size) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return false;
    const unsigned char marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (StandsAlone(marker)) {
      at += 2;
      continue;
    }
    const size_t length = (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    if (length < 2) return false;
    if (IsFrameHeader(marker)) {
      // length, precision, height, width
      if (length < 7 || at + 9 > bytes.size()) return false;
      const int height = (bytes[at + 5] << 8) | bytes[at + 6];
      const int width = (bytes[at + 7] << 8) | bytes[at + 8];
      if (width <= 0 || height <= 0) return false;
      size = {width, height};
      return true;
    }
    if (marker == 0xDA) return false;  // scan data before any frame header
    at += 2 + length;
  }
  return false;
}

int JpegReduction(cv::Size size) {
  const int longSide = std::max(size.width, size.height);
  const int shortSide = std::min(size.width, size.height);
  for (const int r : kReductions) {
    if ((longSide + r - 1) / r >= kFrameWidth && (shortSide + r - 1) / r >= kFrameHeight) return r;
  }
  return 1;
}

bool ReadPicture(const std::string& path, JpegDecode decode, cv::Mat& picture, std::string* error,
                 PictureBuffers* buffers) {
  PictureBuffers own;
  PictureBuffers& b = buffers ? *buffers : own;
  if (!ReadFileBytes(path, b.bytes) || b.bytes.empty()) {
    *error = kUnreadable;
    return false;
  }
  // Reduced JPEGs are decoded in gray: grading reads gray, and the decoder then skips the colour
  // planes (the luma it keeps is the gray the pipeline would make of the colours).
  picture::Channels channels = picture::Channels::kColor;
  int reduction = 1;
  cv::Size size;
  picture::HeaderSize header;
  if (decode == JpegDecode::kReduced && !JpegSize(b.bytes, size) &&
      picture::ReadHeaderSize(b.bytes, header) &&
      picture::SizeIsReadable(header.width, header.height)) {
    size = {static_cast<int>(header.width), static_cast<int>(header.height)};
  }
  if (decode == JpegDecode::kReduced && !size.empty()) {
    reduction = JpegReduction(size);
    if (reduction > 1) channels = picture::Channels::kGray;
  }
  std::string why;
  if (!picture::DecodePicture(b.bytes, channels, reduction, b.decode, picture, why)) {
    *error = why.empty() ? kUnreadable : "cannot read the picture: " + why;
    return false;
  }
  return true;
}

namespace {

// The portrait check and the notes on a picture read.
void FinishResult(PictureResult& result) {
  if (!result.readable) {
    result.error = "not an 8-bit picture";
    return;
  }
  if (result.outcome.located && result.squareInPicture.height > result.squareInPicture.width) {
    result.note =
        "the sheet stands taller than wide in this picture (a portrait photo of the landscape "
        "sheet?); turn the picture so that the sheet lies as printed and grade it again";
    result.outcome.located = false;
    result.outcome.statusText = kStatusPortrait;
    result.outcome.scoreText.clear();
    result.graded.clear();
    result.sheet.release();
    result.seen.release();
    result.number = NumberReading{};
    result.form = FormReading{};
    result.formBlock.reset();
    result.formScore = FormScore::kFirstKey;
    result.confidence = SheetReading{};
    result.turned = false;
    result.quarterTurn = 0;
  }
  if (result.outcome.located && result.turned) {
    result.note = "the sheet lay the other way round (its orientation mark says so); graded turned";
  }
  if (result.outcome.located && result.quarterTurn != 0) {
    result.note =
        "the sheet lay a quarter turn round (its orientation mark says so); graded with "
        "the picture turned " +
        std::to_string(result.quarterTurn) + " degrees clockwise";
  }
  if (result.outcome.statusText == kStatusCovered) {
    result.note =
        "something lies over the sheet (a hand, a pen, another sheet?): the bubbles under it "
        "cannot be read; take it away and grade the picture again";
  }
  if (result.outcome.statusText == kStatusNoOrientationMark) {
    result.note =
        "a square was found, but not the orientation mark of this template: is it the right "
        "template, and is the mark's corner visible?";
  }
  if (result.outcome.located) {
    result.uncertainQuestions = result.confidence.UncertainQuestions();
    result.uncertainDigits = result.confidence.UncertainDigits();
    result.formNeedsLook = result.formBlock && FormNeedsLook(result.form);
  }
  // A sheet whose form cannot be told gets no score (the book keeps it for a look).
  if (result.outcome.located && result.formScore == FormScore::kNeedsLook) {
    result.outcome.scoreText = "-";
    result.note =
        "the form mark could not be read (none, or more than one, or a form the key file does "
        "not give); no score";
  }
}

}  // namespace

void GradeReadPicture(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                      QuestionList& questions, PictureResult& result, const TemplateExtras& extras,
                      const CoverReference* cover) {
  static_cast<StillResult&>(result) =
      GradeImageAnyTurn(picture, upright, work, questions, extras, cover);
  FinishResult(result);
}

void GradeReadPicture(const cv::Mat& picture, bool upright, SheetReader& reader,
                      PictureResult& result) {
  static_cast<StillResult&>(result) =
      reader.Read(picture, {ReadRoute::kStillPicture, upright, /*quarterTurns=*/true});
  FinishResult(result);
}

namespace {

// Reads the picture at path and grades it with `grade` (picture, result).
template <typename Grade>
PictureResult ReadAndGrade(const std::string& path, JpegDecode decode, PictureBuffers* buffers,
                           const Grade& grade) {
  PictureResult result;
  result.file = path;
  cv::Mat picture;
  if (ReadPicture(path, decode, picture, &result.error, buffers)) grade(picture, result);
  return result;
}

}  // namespace

PictureResult GradePicture(const std::string& path, bool upright, FrameWorkSet& work,
                           QuestionList& questions, JpegDecode decode, const TemplateExtras& extras,
                           const CoverReference* cover, PictureBuffers* buffers) {
  return ReadAndGrade(path, decode, buffers, [&](const cv::Mat& picture, PictureResult& result) {
    GradeReadPicture(picture, upright, work, questions, result, extras, cover);
  });
}

PictureResult GradePicture(const std::string& path, bool upright, SheetReader& reader,
                           JpegDecode decode, PictureBuffers* buffers) {
  return ReadAndGrade(path, decode, buffers, [&](const cv::Mat& picture, PictureResult& result) {
    GradeReadPicture(picture, upright, reader, result);
  });
}

}  // namespace quorvel
