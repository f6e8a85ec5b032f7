// Reading a sheet from one picture against a loaded template, whatever brought the picture: the
// square located and straightened, the orientation mark, the answers graded, the student number,
// the form (and its key), the cover check and how sure the reading is, as one value per picture.
// The camera pass, still pictures, the batch grader and the run's followers all read through it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/cover_check.h"
#include "engine/form_reading.h"
#include "engine/frame_pipeline.h"
#include "engine/number_reading.h"
#include "engine/reading_confidence.h"
#include "template/question_list.h"
#include "template/template_extras.h"

namespace quorvel {

// The status of a still picture whose template has an orientation mark when the straightened
// sheet shows the mark at neither of its places: not taken as located.
inline constexpr const char* kStatusNoOrientationMark = "no orientation mark";
// The status of a still picture whose straightened sheet something lies over (a hand, a pen,
// another sheet): the bubbles under it would read as empty, so the sheet is not taken as located.
inline constexpr const char* kStatusCovered = "covered";

// What a loaded template gives the reader; made once, when the template is loaded.
struct SheetTemplate {
  QuestionList questions;  // keyed (with form A's key when the exam has several forms)
  TemplateExtras extras;   // number columns, orientation mark, turned shift, form block
  // An exam in several forms: the questions with each form's key, by form (0 "A";
  // FormQuestionLists). Empty or one list: every sheet is scored with the key of `questions`.
  std::vector<QuestionList> formLists;
  // The blank sheet's picture prepared for the cover check (PrepareCoverReference); empty: no
  // check. Its `sheet` also aligns a sheet straightened along bent sides before it is read.
  CoverReference cover;
};

// One picture's status, one value for each status text of the routes.
enum class SheetStatus {
  kOk,                 // ">ok": located and graded
  kMoving,             // ">detect moving"
  kNoSquare,           // ">no square"
  kTooClose,           // ">too close to bound"
  kNoDetect,           // ">no detect" (also a frame that is not 8-bit gray, BGR or BGRA)
  kUpsideDown,         // ">upside down": a camera pass, the mark at its 180-degree place
  kNoOrientationMark,  // ">no orientation mark" (camera) or "no orientation mark" (still)
  kCovered,            // "covered": a still picture of a sheet something lies over
  kUnreadable,         // a still picture that is not 8-bit: nothing was read
};

// The status of a status text (kNoDetect for one it does not know).
SheetStatus StatusOfText(const std::string& statusText);

// Which key a located sheet was scored with.
enum class FormScore {
  kFirstKey,   // no form block, form A, or an exam of one form: the key of the questions
  kFormKey,    // the key of the form read on the sheet
  kNeedsLook,  // the form is not plainly one bubble, or it has no key: no score is shown
};

// How the picture came.
enum class ReadRoute {
  // A camera frame of the reading loop: compared with the previous frame for motion; a sheet
  // lying the other way round or without its mark is reported (kUpsideDown, kNoOrientationMark)
  // and not graded; a covered sheet stays located (covered says so; the reading is in doubt).
  kCameraPass,
  // A photo, a scan or a simulated frame of any size: scaled to the camera format and read as
  // a still frame; a sheet lying the other way round is graded turned, a covered one is not
  // located (kCovered); the number's and form's filled bubbles are boxed on the sheet picture.
  kStillPicture,
};

struct ReadRequest {
  ReadRoute route = ReadRoute::kCameraPass;
  // A still picture shows the sheet the right way up (a scan, a photo taken the normal way);
  // false: as the reading camera sees it, upside down.
  bool upright = true;
  // A still picture whose template has an orientation mark may show the sheet a quarter turn
  // round (a portrait photo): the quarter turns are tried too (GradeImageAnyTurn).
  bool quarterTurns = false;
  // Build the reading's confidence (SheetValue::confidence), which allocates on every located
  // pass; a camera run whose follower builds it only while recording asks for none.
  bool confidence = true;
};

// The value of one picture read. The readings (graded, number, form and their blocks) belong to
// a located sheet; a camera pass that locates none leaves those of the last one that did.
struct SheetValue {
  SheetStatus status = SheetStatus::kUnreadable;
  bool readable = false;  // false: a still picture that is not 8-bit; nothing was read
  FrameOutcome outcome;   // status text, located, score and score text of the pass
  QuestionList graded;    // the graded questions (marks and points), when located
  // The straightened sheet with grading's marks, when located. It shares its pixels with the
  // work set's sheetGrayImage: valid until the next pass on that work set (clone it to keep it).
  cv::Mat sheet;
  // The same sheet as it was before grading drew into it (for the review picture), when located;
  // it shares its pixels with the work set's sheetSeenImage.
  cv::Mat seen;
  // A still picture: the size of the sheet's square (its bounding box) in the picture's own
  // pixels, when located.
  cv::Size2d squareInPicture;
  // The student number, when located (blank without digit columns). A still picture boxes its
  // filled bubbles on `sheet` as the answers are.
  NumberReading number;
  // The digit columns the number was read in (moved with a turned sheet), when it was read.
  NumberColumns numberColumns;
  // The form, when located and the template has a form block (blank otherwise). formBlock: the
  // block it was read in (moved with a turned sheet).
  FormReading form;
  std::optional<FormBlock> formBlock;
  FormScore formScore = FormScore::kFirstKey;  // when located
  // Something lies over the straightened sheet (the template's cover check; false without one).
  // A still picture is then not located; a camera pass stays located.
  bool covered = false;
  // With an orientation mark: the sheet lay the other way round in the picture and was graded
  // turned by 180 degrees (a still picture).
  bool turned = false;
  // With an orientation mark, from the quarter turns: the sheet lay a quarter turn round in the
  // picture, which was graded turned clockwise by these degrees (90 or 270; `turned` is then
  // false, and squareInPicture is measured in the turned picture). 0: no quarter turn.
  int quarterTurn = 0;
  // How sure the reading is (ReadingOfPass, kDefaultConfidenceBand), when located and asked for.
  SheetReading confidence;
};

// The turn (0, 90, 180 or 270 degrees clockwise) that made the picture show its sheet as the
// grading took it.
int TurnDegrees(const SheetValue& value);

// The reading of a located pass as the sheet tracker weighs it: every question's marks and how
// sure they are (ReadConfidence on the graded list), the student number, the form (with a form
// block) and whether something lies over the sheet.
SheetReading ReadingOfPass(const FrameOutcome& outcome, const QuestionList& graded,
                           const NumberReading* number, const FormReading* form, bool covered,
                           const ConfidenceBand& band = kDefaultConfidenceBand);

// The template's pieces as a route holds them; nothing is copied. questions: the route's own
// copy, whose reading state each pass resets.
struct SheetTemplateView {
  const TemplateExtras& extras;
  const CoverReference* cover = nullptr;                 // nullptr or empty: no cover check
  const std::vector<QuestionList>* formLists = nullptr;  // nullptr: every sheet with questions
};

// Reads one picture with the route's own work set and question list (what GradeImage and
// ProcessFrame's users hold); `value` is reused, so that its lists keep their buffers.
void ReadSheet(const cv::Mat& picture, const ReadRequest& request,
               const SheetTemplateView& sheetTemplate, FrameWorkSet& work, QuestionList& questions,
               SheetValue& value);

// The reader of one route: the template taken once, the work set and the reading copy of the
// questions kept from picture to picture (one reader per thread).
class SheetReader {
 public:
  SheetReader() = default;
  explicit SheetReader(SheetTemplate sheetTemplate);

  // A new template (while no picture is being read); the work set stays.
  void SetTemplate(SheetTemplate sheetTemplate);
  const SheetTemplate& Template() const { return template_; }

  // Reads one picture. The value is the reader's own and is rewritten by the next Read; its
  // sheet pictures share the work set's pixels.
  const SheetValue& Read(const cv::Mat& picture, const ReadRequest& request);
  const SheetValue& Value() const { return value_; }

  // Frees the work set's images and the value (a reading run that ends); the template stays.
  void Release();

  // The work set, for what a route sets or shows of it (its lens, the preview picture, the
  // sides traced); sized by the first picture read, or by Create.
  FrameWorkSet& Work() { return work_; }
  const FrameWorkSet& Work() const { return work_; }

 private:
  SheetTemplate template_;
  QuestionList questions_;  // the reading copy of template_.questions
  FrameWorkSet work_;
  SheetValue value_;
};

}  // namespace quorvel
