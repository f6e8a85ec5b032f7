#include "recording/sheet_recorder.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <vector>

#include "results/picture/sheet_picture.h"

namespace quorvel::recording {

namespace {

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

}  // namespace

results::QuestionBox BoxOf(const QuestionItem& q) {
  if (q.bubbles.empty()) return {};
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const BubbleSpot& b : q.bubbles) {
    left = std::min(left, b.x);
    top = std::min(top, b.y);
    right = std::max(right, b.x + q.boxWidth);
    bottom = std::max(bottom, b.y + q.boxHeight);
  }
  return {left, top, right - left, bottom - top};
}

std::string ExamNameFor(const std::string& templatePicturePath) {
  return std::filesystem::path(templatePicturePath).stem().string();
}

std::unique_ptr<SheetRecorder> SheetRecorder::Open(results::Book& book, const std::string& examName,
                                                   const std::string& templatePath,
                                                   const QuestionList& questions,
                                                   std::string* error) {
  std::string hash;
  if (!results::TemplateFingerprint(templatePath, hash, error)) return nullptr;
  results::Exam exam;
  const std::string fileName = std::filesystem::path(templatePath).filename().string();
  if (!results::OpenExam(book, examName, fileName, hash, exam, error)) return nullptr;
  results::ExamKey key;
  if (!results::RecordKey(book, exam.id, results::KeyOf(questions), key, error)) return nullptr;
  std::vector<results::QuestionBox> boxes;
  for (const QuestionItem& q : questions) boxes.push_back(BoxOf(q));
  return std::unique_ptr<SheetRecorder>(
      new SheetRecorder(book, std::move(exam), std::move(key), std::move(boxes)));
}

SheetRecorder::SheetRecorder(results::Book& book, results::Exam exam, results::ExamKey key,
                             std::vector<results::QuestionBox> boxes)
    : book_(book), exam_(std::move(exam)), key_(std::move(key)), boxes_(std::move(boxes)) {}

bool SheetRecorder::SetFormKeys(const ExamKeys& keys, const QuestionList& questions,
                                std::string* error) {
  std::map<int, results::ExamKey> kept;
  for (size_t f = 1; f < keys.forms.size(); ++f) {
    results::ExamKey key;
    if (!results::RecordFormKey(book_, exam_.id, keys.forms[f].form,
                                results::KeyOfForm(keys, f, questions), key, error)) {
      return false;
    }
    kept[key.form] = std::move(key);
  }
  formKeys_ = std::move(kept);
  return true;
}

const results::ExamKey& SheetRecorder::KeyOfForm(int form) const {
  const auto found = formKeys_.find(form);
  return found == formKeys_.end() ? key_ : found->second;
}

RecordResult SheetRecorder::Record(const SheetReading& reading, const cv::Mat& picture,
                                   const std::string& source, results::Review review,
                                   results::SheetRecord& record, std::string* error) {
  results::RecordVerdict verdict;
  const RecordResult result = Record(reading, picture, source, review, verdict, error);
  if (result != RecordResult::kFailed) record = std::move(verdict.record);
  return result;
}

RecordResult SheetRecorder::Record(const SheetReading& reading, const cv::Mat& picture,
                                   const std::string& source, results::Review review,
                                   results::RecordVerdict& verdict, std::string* error) {
  std::vector<unsigned char> png;
  if (!picture.empty() && !results::EncodeSheetPicture(picture, png, error)) {
    return RecordResult::kFailed;
  }
  return RecordEncoded(reading, std::move(png), source, review, verdict, error);
}

RecordResult SheetRecorder::RecordEncoded(const SheetReading& reading,
                                          std::vector<unsigned char> png, const std::string& source,
                                          results::Review review, results::SheetRecord& record,
                                          std::string* error) {
  results::RecordVerdict verdict;
  const RecordResult result =
      RecordEncoded(reading, std::move(png), source, review, verdict, error);
  if (result != RecordResult::kFailed) record = std::move(verdict.record);
  return result;
}

RecordResult SheetRecorder::RecordEncoded(const SheetReading& reading,
                                          std::vector<unsigned char> png, const std::string& source,
                                          results::Review review, results::RecordVerdict& verdict,
                                          std::string* error) {
  if (reading.questions.size() != key_.questions.size()) {
    SetError(error,
             "the sheet was read with another question list than the exam's key; it was "
             "not saved");
    return RecordResult::kFailed;
  }
  // An exam in several forms: the form read chooses the key; no key is guessed for a sheet whose
  // form cannot be read.
  const bool forms = !formKeys_.empty() && reading.hasForm;
  const int form = forms ? reading.form.form : results::kNoForm;
  if (forms && (FormNeedsLook(reading.form) || (form != 0 && !formKeys_.count(form)))) {
    results::PendingSheet sheet;
    sheet.examId = exam_.id;
    sheet.keyId = key_.id;
    sheet.studentNumber = reading.number;
    sheet.source = source;
    for (const QuestionReading& q : reading.questions) sheet.readMasks.push_back(q.markedMask);
    sheet.uncertain = reading.UncertainQuestions();
    sheet.png = std::move(png);
    sheet.boxes = boxes_;
    sheet.reason = results::WaitReason::kFormUnread;
    if (!results::WaitForLook(book_, sheet, verdict, error)) return RecordResult::kFailed;
    if (verdict.outcome == results::RecordOutcome::kAlreadyRecorded) {
      return RecordResult::kAlreadyRecorded;
    }
    return RecordResult::kWaits;
  }
  const results::ExamKey& key = KeyOfForm(form < 0 ? 0 : form);
  results::SheetRecord r;
  r.examId = exam_.id;
  r.keyId = key.id;
  r.form = form;
  r.source = source;
  r.studentNumber = reading.number;
  r.review = review;
  float total = 0.0f;
  for (size_t q = 0; q < reading.questions.size(); ++q) {
    const QuestionReading& read = reading.questions[q];
    const float points = results::PointsFor(key.questions[q], read.markedMask);
    total += points;
    r.answers.push_back({read.markedMask, points, read.uncertain, read.markedMask});
  }
  r.score = total;
  r.png = std::move(png);
  if (!results::RecordReading(book_, r, identity_, boxes_, verdict, error)) {
    return RecordResult::kFailed;
  }
  switch (verdict.outcome) {
    case results::RecordOutcome::kRecorded:
      return RecordResult::kRecorded;
    case results::RecordOutcome::kAlreadyRecorded:
      return RecordResult::kAlreadyRecorded;
    case results::RecordOutcome::kWaits:
      break;
  }
  return RecordResult::kWaits;
}

}  // namespace quorvel::recording
