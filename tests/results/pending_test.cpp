// Sheets waiting for a look in the book, and the rules that decide whether a new reading is a
// new record, a sheet the book holds already, or one that waits: on a book that holds another
// exam with its keys first, so that exam and key ids differ.
#include "results/pending.h"

#include <gtest/gtest.h>

#include "results/record_rules.h"
#include "tests/results/test_book.h"

namespace quorvel::results {
namespace {

using testing::Graded;
using testing::Mask;

class PendingTest : public testing::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    book_ = OpenBook();
    std::string error;
    Exam other;
    ExamKey otherKey;
    ASSERT_TRUE(OpenExam(*book_, "Other", "o.jpg.dat", "fnv1a64:0000000000000002", other, &error));
    ASSERT_TRUE(RecordKey(*book_, other.id, testing::Key({"B"}), otherKey, &error));
    ASSERT_TRUE(RecordKey(*book_, other.id, testing::Key({"C"}), otherKey, &error));
    MakeExam(*book_, testing::Key({"A", "B", "C"}), exam_, key_);
    ASSERT_NE(exam_.id, key_.id);
  }

  PendingSheet Waiting(const std::string& number, const std::vector<std::string>& marks) {
    PendingSheet p;
    p.examId = exam_.id;
    p.keyId = key_.id;
    p.studentNumber = number;
    p.source = "Camera 1";
    for (const std::string& m : marks) p.readMasks.push_back(Mask(m));
    return p;
  }

  std::vector<PendingSheet> List() {
    std::vector<PendingSheet> sheets;
    std::string error;
    EXPECT_TRUE(ListPending(*book_, sheets, &error)) << error;
    return sheets;
  }

  std::vector<SheetRecord> Sheets() {
    std::vector<SheetRecord> sheets;
    std::string error;
    EXPECT_TRUE(ListSheets(*book_, exam_.id, Pictures::kWithout, sheets, &error)) << error;
    return sheets;
  }

  // A machine reading of the exam as a recorder makes it.
  RecordOutcome Read(const std::string& number, const std::vector<std::string>& marks,
                     const std::string& source, SheetIdentity identity) {
    SheetRecord r = Graded(exam_, key_, number, marks);
    r.source = source;
    RecordVerdict verdict;
    std::string error;
    EXPECT_TRUE(RecordReading(*book_, r, identity, {}, verdict, &error)) << error;
    return verdict.outcome;
  }

  std::unique_ptr<Book> book_;
  Exam exam_;
  ExamKey key_;
};

// Everything the teacher needs to judge a sheet is still there when the book is opened again.
TEST_F(PendingTest, WaitingSheetIsKeptWholeAcrossReopening) {
  PendingSheet p = Waiting("240115", {"A", "BC", "-"});
  p.uncertain = {1};
  p.png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  p.boxes = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  p.reason = WaitReason::kNumberTaken;
  const SheetRecord other = Add(*book_, Graded(exam_, key_, "240115", {"A", "B", "C"}));
  p.otherSheetId = other.id;
  std::string error;
  ASSERT_TRUE(KeepPending(*book_, p, nullptr, &error)) << error;
  EXPECT_NE(p.id, 0);
  EXPECT_FALSE(p.created.empty());
  book_.reset();
  book_ = OpenBook(BookMode::kRead);

  const std::vector<PendingSheet> kept = List();
  ASSERT_EQ(kept.size(), 1u);
  const PendingSheet& k = kept[0];
  EXPECT_EQ(k.id, p.id);
  EXPECT_EQ(k.examId, exam_.id);
  EXPECT_EQ(k.keyId, key_.id);
  EXPECT_EQ(k.studentNumber, "240115");
  EXPECT_EQ(k.source, "Camera 1");
  EXPECT_EQ(k.readMasks, p.readMasks);
  EXPECT_EQ(k.uncertain, std::vector<int>{1});
  EXPECT_EQ(k.png, p.png);
  EXPECT_EQ(k.boxes, p.boxes);
  EXPECT_EQ(k.reason, WaitReason::kNumberTaken);
  EXPECT_EQ(k.otherSheetId, other.id);
  EXPECT_EQ(k.created, p.created);
}

// The same exam and reading is the same waiting sheet: it takes the newer picture and keeps
// every question that was in doubt; another exam, number or marks is another sheet.
TEST_F(PendingTest, SameReadingWaitsOnce) {
  std::string error;
  Exam second;
  ExamKey secondKey;
  ASSERT_TRUE(OpenExam(*book_, "Second", "s.jpg.dat", "fnv1a64:0000000000000003", second, &error));
  ASSERT_TRUE(RecordKey(*book_, second.id, key_.questions, secondKey, &error));
  for (int shown = 0; shown < 4; ++shown) {
    PendingSheet p = Waiting("240115", {"A", "BC", "-"});
    p.uncertain = {shown % 2 + 1};
    p.png = {static_cast<unsigned char>(shown)};
    bool merged = false;
    ASSERT_TRUE(KeepPending(*book_, p, &merged, &error)) << error;
    EXPECT_EQ(merged, shown > 0);
  }
  PendingSheet otherExam = Waiting("240115", {"A", "BC", "-"});
  otherExam.examId = second.id;
  otherExam.keyId = secondKey.id;
  PendingSheet otherMarks = Waiting("240115", {"A", "B", "-"});
  PendingSheet otherNumber = Waiting("240116", {"A", "BC", "-"});
  for (PendingSheet* p : {&otherExam, &otherMarks, &otherNumber}) {
    ASSERT_TRUE(KeepPending(*book_, *p, nullptr, &error)) << error;
  }
  const std::vector<PendingSheet> kept = List();
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].png, std::vector<unsigned char>{3});
  EXPECT_EQ(kept[0].uncertain, (std::vector<int>{1, 2}));
  EXPECT_EQ(kept[1].examId, second.id);
  EXPECT_EQ(kept[2].readMasks[1], Mask("B"));
  EXPECT_EQ(kept[3].studentNumber, "240116");
}

// Recording a waiting sheet and taking it off the list are one change: it is recorded once,
// even when a second window records it too, and a record the book refuses leaves it waiting.
TEST_F(PendingTest, RecordingTakesTheSheetOffOnce) {
  PendingSheet first = Waiting("1", {"A", "B", "C"});
  PendingSheet second = Waiting("2", {"A", "B", "C"});
  std::string error;
  ASSERT_TRUE(KeepPending(*book_, first, nullptr, &error));
  ASSERT_TRUE(KeepPending(*book_, second, nullptr, &error));

  SheetRecord wrong = Graded(exam_, key_, "2", {"A", "B", "C"});
  wrong.answers.pop_back();  // a question short
  EXPECT_FALSE(RecordPending(*book_, second.id, wrong, &error));
  EXPECT_EQ(List().size(), 2u);

  SheetRecord r = Graded(exam_, key_, "2", {"A", "B", "C"});
  ASSERT_TRUE(RecordPending(*book_, second.id, r, &error)) << error;
  SheetRecord again = Graded(exam_, key_, "2", {"A", "B", "C"});
  EXPECT_FALSE(RecordPending(*book_, second.id, again, &error));
  EXPECT_NE(error.find("no longer there"), std::string::npos) << error;
  EXPECT_FALSE(DropPending(*book_, second.id, &error));
  ASSERT_EQ(Sheets().size(), 1u);
  EXPECT_EQ(Sheets()[0].id, r.id);
  const std::vector<PendingSheet> left = List();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, first.id);
  ASSERT_TRUE(DropPending(*book_, first.id, &error)) << error;
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(Sheets().size(), 1u);
}

// One reading after another, and what the book makes of each.
struct RuleStep {
  const char* number;
  std::vector<std::string> marks;
  const char* source;
  RecordOutcome expected;
};

struct RuleCase {
  const char* name;
  SheetIdentity identity;
  std::vector<RuleStep> steps;
  size_t counted;  // records that count at the end
  size_t waiting;  // sheets waiting at the end
};

class RecordRulesTest : public PendingTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RecordRulesTest, NothingIsDoubledOrReplacedSilently) {
  const RuleCase& c = GetParam();
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const RuleStep& s = c.steps[i];
    EXPECT_EQ(Read(s.number, s.marks, s.source, c.identity), s.expected) << "step " << i;
  }
  EXPECT_EQ(CountedSheets(Sheets()).size(), c.counted);
  EXPECT_EQ(List().size(), c.waiting);
}

constexpr auto kNew = RecordOutcome::kRecorded;
constexpr auto kHeld = RecordOutcome::kAlreadyRecorded;
constexpr auto kWaits = RecordOutcome::kWaits;
constexpr auto kCamera = SheetIdentity::kByNumber;
constexpr auto kFiles = SheetIdentity::kBySource;

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordRulesTest,
    ::testing::Values(
        RuleCase{
            "ClassmatesNumber",
            kCamera,
            {{"240115", {"A", "B", "C"}, "cam", kNew}, {"240115", {"A", "A", "A"}, "cam", kWaits}},
            1,
            1},
        RuleCase{"NumberlessSameAnswers",
                 kCamera,
                 {{"", {"A", "B", "C"}, "cam", kNew},
                  {"", {"A", "B", "C"}, "cam", kWaits},
                  {"", {"A", "B", "C"}, "cam", kWaits},
                  {"2?", {"A", "B", "C"}, "cam", kWaits}},
                 1,
                 2},
        RuleCase{"NumberlessOtherAnswers",
                 kCamera,
                 {{"", {"A", "B", "C"}, "cam", kNew}, {"", {"A", "B", "-"}, "cam", kNew}},
                 2,
                 0},
        RuleCase{"PictureFilesGradedAgain",
                 kFiles,
                 {{"", {"A", "B", "C"}, "a.png", kNew},
                  {"", {"A", "B", "C"}, "s.pdf#1", kNew},
                  {"", {"A", "B", "C"}, "s.pdf#2", kNew},
                  {"", {"A", "B", "C"}, "a.png", kHeld},
                  {"", {"A", "B", "C"}, "s.pdf#2", kHeld}},
                 3,
                 0},
        // The same picture read otherwise (a mended template, say) takes its record's place.
        RuleCase{"PictureFileReadOtherwise",
                 kFiles,
                 {{"", {"A", "B", "C"}, "a.png", kNew}, {"", {"A", "-", "C"}, "a.png", kNew}},
                 1,
                 0},
        RuleCase{"NumberInTwoFiles",
                 kFiles,
                 {{"240115", {"A", "B", "C"}, "a.png", kNew},
                  {"240115", {"A", "A", "A"}, "b.png", kWaits},
                  {"240115", {"A", "B", "C"}, "c.png", kHeld}},
                 1,
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The teacher's correction is never replaced by a machine reading of the same sheet, by number
// or by source, whether the reading comes sure or in doubt.
TEST_F(PendingTest, TeachersCorrectionStands) {
  for (const SheetIdentity identity : {kCamera, kFiles}) {
    SCOPED_TRACE(identity == kCamera ? "camera" : "files");
    const std::string number = identity == kCamera ? "240121" : "240122";
    const std::string source = identity == kCamera ? "Camera 1" : "a.png";
    ASSERT_EQ(Read(number, {"A", "B", "-"}, source, identity), kNew);
    const SheetRecord read = Sheets().back();
    SheetRecord corrected;
    std::string error;
    ASSERT_TRUE(CorrectSheet(*book_, read.id, {number, {Mask("A"), Mask("B"), Mask("C")}},
                             corrected, &error))
        << error;
    EXPECT_EQ(Read(number, {"A", "B", "-"}, source, identity), kHeld);
    // Read otherwise: the picture file the teacher corrected stays corrected; from a camera it
    // may be another student's sheet, which waits.
    EXPECT_EQ(Read(number, {"-", "-", "-"}, source, identity), identity == kFiles ? kHeld : kWaits);
    PendingSheet unsure = Waiting(number, {"A", "B", "-"});
    RecordVerdict verdict;
    ASSERT_TRUE(WaitForLook(*book_, unsure, verdict, &error)) << error;
    EXPECT_EQ(verdict.outcome, kHeld);
    EXPECT_EQ(verdict.record.id, corrected.id);
    bool found = false;
    SheetRecord counts;
    ASSERT_TRUE(CountedRecordOf(*book_, exam_.id, number, counts, found, &error));
    ASSERT_TRUE(found);
    EXPECT_EQ(counts.id, corrected.id);
    EXPECT_FLOAT_EQ(counts.score, 3.0f);
  }
  EXPECT_EQ(List().size(), 1u);
}

// A sheet that waits for a look is not recorded when a later showing reads it sure: the
// teacher records it from the list, so it cannot end up both waiting and recorded.
TEST_F(PendingTest, WaitingSheetReadSureLaterStillWaits) {
  PendingSheet unsure = Waiting("1001", {"A", "B", "C"});
  unsure.uncertain = {2};
  RecordVerdict verdict;
  std::string error;
  ASSERT_TRUE(WaitForLook(*book_, unsure, verdict, &error)) << error;
  EXPECT_EQ(verdict.outcome, kWaits);
  for (const SheetIdentity identity : {kCamera, kFiles}) {
    EXPECT_EQ(Read("1001", {"A", "B", "C"}, "Camera 1", identity), kWaits);
  }
  EXPECT_TRUE(Sheets().empty());
  ASSERT_EQ(List().size(), 1u);
  EXPECT_EQ(List()[0].uncertain, std::vector<int>{2});
}

}  // namespace
}  // namespace quorvel::results
