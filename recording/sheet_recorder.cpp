#include "recording/sheet_recorder.h"

#include <filesystem>
#include <vector>

#include "results/picture/sheet_picture.h"

namespace quorvel::recording {

namespace {

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

bool SameMarks(const results::SheetRecord& record, const SheetReading& reading) {
  if (record.answers.size() != reading.questions.size()) return false;
  for (size_t q = 0; q < record.answers.size(); ++q) {
    if (record.answers[q].markedMask != reading.questions[q].markedMask) return false;
  }
  return true;
}

}  // namespace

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
  return std::unique_ptr<SheetRecorder>(new SheetRecorder(book, std::move(exam), std::move(key)));
}

SheetRecorder::SheetRecorder(results::Book& book, results::Exam exam, results::ExamKey key)
    : book_(book), exam_(std::move(exam)), key_(std::move(key)) {}

SheetRecorder::Lookup SheetRecorder::FindSameRecord(const SheetReading& reading,
                                                    results::SheetRecord& same,
                                                    std::string* error) {
  // Only a number says whose sheet it is; sheets without one are told apart by the tracker.
  if (!results::IsKnownNumber(reading.number)) return Lookup::kNotFound;
  std::vector<results::SheetRecord> sheets;
  if (!results::ListSheets(book_, exam_.id, results::Pictures::kWithout, sheets, error)) {
    return Lookup::kFailed;
  }
  for (const size_t at : results::CountedSheets(sheets)) {
    const results::SheetRecord& r = sheets[at];
    if (r.studentNumber != reading.number) continue;
    // Counted sheets hold one record per number: this is the latest of that student.
    if (r.keyId != key_.id || !SameMarks(r, reading)) return Lookup::kNotFound;
    same = r;
    return Lookup::kFound;
  }
  return Lookup::kNotFound;
}

RecordResult SheetRecorder::Record(const SheetReading& reading, const cv::Mat& picture,
                                   const std::string& source, results::Review review,
                                   results::SheetRecord& record, std::string* error) {
  std::vector<unsigned char> png;
  if (!picture.empty() && !results::EncodeSheetPicture(picture, png, error)) {
    return RecordResult::kFailed;
  }
  return RecordEncoded(reading, std::move(png), source, review, record, error);
}

RecordResult SheetRecorder::RecordEncoded(const SheetReading& reading,
                                          std::vector<unsigned char> png, const std::string& source,
                                          results::Review review, results::SheetRecord& record,
                                          std::string* error) {
  if (reading.questions.size() != key_.questions.size()) {
    SetError(error,
             "the sheet was read with another question list than the exam's key; it was "
             "not saved");
    return RecordResult::kFailed;
  }
  switch (FindSameRecord(reading, record, error)) {
    case Lookup::kFound:
      return RecordResult::kAlreadyRecorded;
    case Lookup::kFailed:
      return RecordResult::kFailed;
    case Lookup::kNotFound:
      break;
  }

  results::SheetRecord r;
  r.examId = exam_.id;
  r.keyId = key_.id;
  r.source = source;
  r.studentNumber = reading.number;
  r.review = review;
  float total = 0.0f;
  for (size_t q = 0; q < reading.questions.size(); ++q) {
    const QuestionReading& read = reading.questions[q];
    const float points = results::PointsFor(key_.questions[q], read.markedMask);
    total += points;
    r.answers.push_back({read.markedMask, points, read.uncertain, read.markedMask});
  }
  r.score = total;
  r.png = std::move(png);
  if (!results::AddSheet(book_, r, error)) return RecordResult::kFailed;
  record = std::move(r);
  return RecordResult::kRecorded;
}

}  // namespace quorvel::recording
