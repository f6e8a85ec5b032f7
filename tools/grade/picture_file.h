// Grading one photo or scan file: read from disk (decoded at a reduced size when it is far larger
// than the camera format), then graded as a still picture.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/sheet_reader.h"
#include "engine/still_picture.h"
#include "picture_codec/picture_decode.h"

namespace quorvel {

struct PictureResult : StillResult {
  std::string file;
  std::string error;  // why the picture could not be read, when readable is false
  std::string note;   // why a readable picture was not graded (also in the status)
  // When located: the questions (0 = question 1) and student-number digits read too near the
  // fill threshold to be trusted (ReadConfidence's band), ascending; both empty for a sure reading.
  std::vector<int> uncertainQuestions;
  std::vector<int> uncertainDigits;
  // When located and the template has a form block: the form is not plainly one bubble
  // (FormNeedsLook), so no form's key may be taken for the sheet.
  bool formNeedsLook = false;

  bool Uncertain() const {
    return !uncertainQuestions.empty() || !uncertainDigits.empty() || formNeedsLook;
  }
};

// How a JPEG is decoded (and a PNG, BMP, TIFF, WebP or PNM, whose header gives its size).
enum class JpegDecode {
  kReduced,   // at the largest of 1/2, 1/4, 1/8 that still covers the camera format, in gray
  kFullSize,  // every pixel, as other formats are
};

// Reads the whole file into `bytes` (reusing their memory); false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& bytes);

// The size a JPEG's frame header gives (before any EXIF turn); false when `bytes` is no JPEG or
// holds no frame header.
bool JpegSize(std::span<const unsigned char> bytes, cv::Size& size);

// The largest reduction (1, 2, 4 or 8) at which a picture of `size` still covers the camera
// format in both dimensions, whichever way round it lies. The decoder rounds reduced sizes up.
int JpegReduction(cv::Size size);

// What one grading thread keeps from picture to picture: the file's bytes and the decoded pixels.
struct PictureBuffers {
  std::vector<unsigned char> bytes;
  picture::DecodeBuffers decode;
};

// Reads the picture file with its EXIF orientation applied. False with the reason in error. With
// `buffers`, the picture shows their pixels, valid until the next read with them.
bool ReadPicture(const std::string& path, JpegDecode decode, cv::Mat& picture, std::string* error,
                 PictureBuffers* buffers = nullptr);

// Reads the picture at path and grades it (see GradeImageAnyTurn: with the template's orientation
// mark, a sheet lying a quarter turn round is graded turned, and note says so). A located sheet
// whose square is taller than wide in the picture (a portrait photo of the landscape sheet,
// without the mark) is not graded: the status says "portrait" and note says what to do.
PictureResult GradePicture(const std::string& path, bool upright, FrameWorkSet& work,
                           QuestionList& questions, JpegDecode decode = JpegDecode::kReduced,
                           const TemplateExtras& extras = {}, const CoverReference* cover = nullptr,
                           PictureBuffers* buffers = nullptr);

// GradePicture with the run's sheet reader, which holds the template (its questions, extras,
// cover reference and each form's key): a sheet of another form is scored with its own key, and
// one whose form cannot be told gets the score text "-" and a note saying why.
PictureResult GradePicture(const std::string& path, bool upright, SheetReader& reader,
                           JpegDecode decode = JpegDecode::kReduced,
                           PictureBuffers* buffers = nullptr);

// GradeImageAnyTurn on a picture already read, with the portrait check of GradePicture.
void GradeReadPicture(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                      QuestionList& questions, PictureResult& result,
                      const TemplateExtras& extras = {}, const CoverReference* cover = nullptr);
// The same with the run's sheet reader (see above).
void GradeReadPicture(const cv::Mat& picture, bool upright, SheetReader& reader,
                      PictureResult& result);

}  // namespace quorvel
