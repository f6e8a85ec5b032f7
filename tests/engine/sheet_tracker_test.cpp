// The sheet tracker's rules on scripted sequences of passes: when a sheet is recorded, flagged
// for a look, or gone, and which picture goes with it.
#include "engine/sheet_tracker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorvel {
namespace {

// Readings of a three-question sheet, by letter. A capital letter is a sure reading, the small
// letter the same marks with question 1 (position 0) near the threshold.
//   A: marks B, A, C      F: A with question 1's second bubble flickered in (marks AB, A, C)
//   B: another sheet (marks D, A, C)
//   C: a sheet with other marks on every question (marks A, D, B)
//   G: C with question 3's third bubble flickered in (marks A, D, BC)
SheetReading Letter(char c) {
  static const std::map<char, std::vector<int>> kMarks = {{'A', {0b0010, 0b0001, 0b0100}},
                                                          {'F', {0b0011, 0b0001, 0b0100}},
                                                          {'B', {0b1000, 0b0001, 0b0100}},
                                                          {'C', {0b0001, 0b1000, 0b0010}},
                                                          {'G', {0b0001, 0b1000, 0b0110}}};
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  SheetReading r;
  for (int mask : kMarks.at(upper)) {
    QuestionReading q;
    q.markedMask = mask;
    q.darkShares = {0.0, 0.0, 0.0, 0.0};
    r.questions.push_back(q);
  }
  r.questions[0].uncertain = c != upper;
  r.score = static_cast<float>(upper - 'A');
  return r;
}

char Name(const SheetReading& r) {
  for (char c : std::string("AFBCG")) {
    if (Letter(c).SameMarks(r)) return r.Uncertain() ? static_cast<char>(std::tolower(c)) : c;
  }
  return '?';
}

std::string Describe(const TrackerEvent& e) {
  std::string s;
  switch (e.kind) {
    case TrackerEventKind::kSheetConfirmed:
      s = "C";
      break;
    case TrackerEventKind::kNeedsLook:
      s = "N";
      break;
    case TrackerEventKind::kSheetGone:
      s = "G";
      break;
  }
  s += Name(e.reading);
  if (e.kind == TrackerEventKind::kNeedsLook) {
    s += "[";
    for (int q : e.questions) s += std::to_string(q + 1);
    s += "]";
  }
  return s;
}

// Feeds a script, one character a pass: 'm' moving, '-' no sheet located, a letter a located
// pass reading that sheet. Returns the events as "pass:event" (passes counted from 0).
std::string Play(SheetTracker& tracker, const std::string& script) {
  std::string out;
  for (size_t i = 0; i < script.size(); ++i) {
    PassInput pass;
    SheetReading reading;
    if (script[i] == 'm') {
      pass.kind = PassKind::kMoving;
    } else if (script[i] == '-') {
      pass.kind = PassKind::kNotLocated;
    } else {
      reading = Letter(script[i]);
      pass.kind = PassKind::kLocated;
      pass.reading = &reading;
    }
    for (const TrackerEvent& e : tracker.Feed(pass)) {
      if (!out.empty()) out += " ";
      out += std::to_string(i) + ":" + Describe(e);
    }
  }
  return out;
}

struct Script {
  const char* name;
  const char* passes;
  const char* events;
};

class TrackerRules : public ::testing::TestWithParam<Script> {};

TEST_P(TrackerRules, Events) {
  // 3 passes to confirm (3 of them sure, in a row or not), 4 doubtful ones to need a look, 5 empty
  // passes to gone, 9 to call a flicker.
  SheetTracker tracker;
  EXPECT_EQ(Play(tracker, GetParam().passes), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    SheetTracker, TrackerRules,
    ::testing::Values(
        Script{"OnePassIsNeverEnough", "A", ""}, Script{"TwoPassesAreNotEnough", "AA--", ""},
        Script{"StillSheetRecordedOnce", "AAAAAAAAAAAA", "2:CA"},
        Script{"MovingPassesDoNotBreakTheRow", "AmAmmA", "5:CA"},
        Script{"NoSheetBreaksTheRow", "AA-AA", ""},
        Script{"RowStartsAgainAfterNoSheet", "AA-AAA", "5:CA"},
        Script{"GoneAfterFiveEmptyPasses", "AAA-----", "2:CA 7:GA"},
        Script{"FourEmptyPassesAreAHand", "AAA----AAA", "2:CA"},
        Script{"MovingDoesNotCountAsEmpty", "AAA--mm-m--", "2:CA 10:GA"},
        Script{"SameSheetAgainAfterEmptyDesk", "AAA-----AAA", "2:CA 7:GA 10:CA"},
        Script{"ReplacedAcrossEmptyDesk", "AAA-----BBB", "2:CA 7:GA 10:CB"},
        Script{"LaidOnTopIsANewRecord", "AAABBB", "2:CA 5:GA 5:CB"},
        Script{"LaidOnTopWhileMoving", "AAAmmBmBmB", "2:CA 9:GA 9:CB"},
        Script{"ShortGlimpseOfAnotherReading", "AAABBAAABBA", "2:CA"},
        Script{"EmptyDeskNeverGoesTwice", "AAA----------", "2:CA 7:GA"},
        Script{"FlickeringBubbleIsNeverRecorded", "AFAFAFAF", ""},
        Script{"FlickeringBubbleNeedsALook", "AFAFAFAFAFAF", "8:NA[1]"},
        Script{"FlickerAfterARecordedSheet", "BBBAFAFAFAFAFAF", "2:CB 11:GB 11:NA[1]"},
        Script{"FlickerSettling", "AFAFAFAFAAA", "8:NA[1] 10:CA"},
        Script{"UncertainNeedsALook", "aaaaaa", "3:Na[1]"},
        Script{"UncertainThenSure", "aaaaAAA", "3:Na[1] 6:CA"},
        Script{"ThreeDoubtfulPassesWait", "aaaAAA", "5:CA"},
        Script{"SurePassesNeedNotBeInARow", "aaaaAAaA", "3:Na[1] 7:CA"},
        Script{"OneDoubtfulPassWaits", "AaA", ""}, Script{"DoubtComingAndGoing", "AaAaA", "4:CA"},
        Script{"FourthDoubtBeforeThirdSure", "aAaAaaA", "5:NA[1] 6:CA"},
        Script{"OnlySinceTheLastChange", "AABAaA", ""},
        Script{"SureSinceTheLastChange", "AABAaAA", "6:CA"},
        Script{"MovingNeitherCountsNorBreaks", "AamAmmaA", "7:CA"},
        Script{"UncertainThenGone", "aaaa-----", "3:Na[1] 8:Ga"},
        Script{"RecordedSheetStaysWhenItWavers", "AAAaaaAAA", "2:CA"},
        Script{"UncertainLaidOnTop", "AAAbbbb", "2:CA 6:GA 6:Nb[1]"},
        Script{"FlaggedSheetWaveringIsFlaggedOnce", "bbbbAFAFAFAFAFAF", "3:Nb[1]"},
        Script{"FlickerLaidOnAFlaggedSheet", "aaaaCGCGCGCGCG", "3:Na[1] 12:Ga 12:NC[123]"},
        // Each empty pass starts the count of a flicker, its questions and the count of empty
        // passes afresh, and each pass that sees the sheet on the desk again ends a glimpse.
        Script{"EmptyDeskEndsAFlicker", "AFAFAF-AFAF", ""},
        Script{"FlickerAfterAnEmptyDeskIsItsOwn", "C-AFAFAFAFA", "10:NA[1]"},
        Script{"SheetSeenAgainEndsTheHand", "AAA----A----A-", "2:CA"},
        Script{"GlimpsesBetweenLooksAtTheSheet", "AAABBABBABBABBABBA", "2:CA"}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

TEST(SheetTracker, OtherOptions) {
  SheetTracker tracker({.confirmPasses = 2, .gonePasses = 1, .unsettledPasses = 9});
  EXPECT_EQ(Play(tracker, "AA-BmB"), "1:CA 2:GA 5:CB");

  // More patience with doubt: a reading is flagged only at its fifth doubtful pass.
  const struct {
    const char* passes;
    const char* events;
  } patient[] = {{"aAaAaA", "5:CA"}, {"aaaaa", "4:Na[1]"}, {"aaaAaaAA", "5:NA[1] 7:CA"}};
  for (const auto& c : patient) {
    SheetTracker t({.confirmPasses = 3, .doubtfulPasses = 5});
    EXPECT_EQ(Play(t, c.passes), c.events) << c.passes;
  }
}

// A located pass without a reading cannot be judged and counts as no sheet.
TEST(SheetTracker, LocatedWithoutReadingCountsAsEmpty) {
  SheetTracker tracker;
  Play(tracker, "AAA");
  PassInput pass;
  pass.kind = PassKind::kLocated;
  std::vector<TrackerEvent> events;
  for (int i = 0; i < 5; ++i) events = tracker.Feed(pass);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(Describe(events[0]), "GA");
}

TEST(SheetTracker, TeacherConfirmsAFlaggedSheetOnce) {
  SheetTracker tracker;
  EXPECT_FALSE(tracker.ConfirmPending().has_value());
  EXPECT_EQ(Play(tracker, "aaaa"), "3:Na[1]");
  EXPECT_TRUE(tracker.HasPending());
  const std::optional<TrackerEvent> confirmed = tracker.ConfirmPending();
  ASSERT_TRUE(confirmed.has_value());
  EXPECT_EQ(Describe(*confirmed), "Ca");
  EXPECT_FALSE(tracker.HasPending());
  EXPECT_FALSE(tracker.ConfirmPending().has_value());
  // Now recorded: neither doubtful nor sure passes of the same sheet record it again.
  EXPECT_EQ(Play(tracker, "aaaAAA"), "");
  EXPECT_EQ(Play(tracker, "-----"), "4:Ga");
}

// A sheet that waits for a look is reported again only when another one is laid on it: a
// reading that differs from it on more than half of the questions. On a four-question sheet,
// two questions are half and not more.
TEST(SheetTracker, AnotherSheetOnAFlaggedOneDiffersOnMoreThanHalf) {
  auto reading = [](std::vector<int32_t> marks, bool unsure) {
    SheetReading r;
    for (const int32_t m : marks) r.questions.push_back({m, {0.0, 0.0, 0.0, 0.0}, false});
    r.questions[0].uncertain = unsure;
    return r;
  };
  const SheetReading flagged = reading({1, 1, 1, 1}, true);
  const struct {
    const char* name;
    SheetReading one, other;  // fed by turns, so that neither settles
    size_t events;
  } cases[] = {
      {"two of four differ", reading({1, 2, 2, 1}, false), reading({1, 4, 4, 1}, false), 0},
      {"three of four differ", reading({1, 2, 2, 2}, false), reading({1, 4, 4, 4}, false), 2},
  };
  for (const auto& c : cases) {
    SheetTracker tracker;
    std::vector<TrackerEvent> events;
    for (int i = 0; i < 4; ++i) events = tracker.Feed({PassKind::kLocated, &flagged, nullptr});
    ASSERT_EQ(events.size(), 1u) << c.name;
    ASSERT_EQ(events[0].kind, TrackerEventKind::kNeedsLook) << c.name;
    events.clear();
    for (int i = 0; i < 12; ++i) {
      const SheetReading& r = i % 2 == 0 ? c.one : c.other;
      const std::vector<TrackerEvent> more = tracker.Feed({PassKind::kLocated, &r, nullptr});
      events.insert(events.end(), more.begin(), more.end());
    }
    EXPECT_EQ(events.size(), c.events) << c.name;  // the flagged sheet gone, the new one flagged
  }
}

// Feeds located passes of `letter`, each with a picture filled with its own value.
std::vector<TrackerEvent> FeedPictures(SheetTracker& tracker, const std::string& letters,
                                       int firstValue) {
  std::vector<TrackerEvent> all;
  for (size_t i = 0; i < letters.size(); ++i) {
    const SheetReading reading = Letter(letters[i]);
    cv::Mat picture(4, 6, CV_8UC1, cv::Scalar(firstValue + static_cast<int>(i)));
    const std::vector<TrackerEvent> events = tracker.Feed({PassKind::kLocated, &reading, &picture});
    picture.setTo(0);  // the caller reuses its picture on the next pass
    all.insert(all.end(), events.begin(), events.end());
  }
  return all;
}

// The recorded picture is the tracker's own copy: the first pass of the agreeing row, or the
// first sure pass when the row began in doubt; a flagged sheet shows its doubtful picture.
TEST(SheetTracker, PicturesAreTheTrackersOwnCopies) {
  SheetTracker tracker;
  std::vector<TrackerEvent> events = FeedPictures(tracker, "AAA", 10);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].sheetPicture.size(), cv::Size(6, 4));
  EXPECT_EQ(cv::countNonZero(events[0].sheetPicture != 10), 0);

  SheetTracker doubtful;
  events = FeedPictures(doubtful, "bbbbBBB", 20);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Describe(events[0]), "Nb[1]");
  EXPECT_EQ(cv::countNonZero(events[0].sheetPicture != 20), 0);
  EXPECT_EQ(Describe(events[1]), "CB");
  EXPECT_EQ(cv::countNonZero(events[1].sheetPicture != 24), 0);

  // Passes without a picture give events without one.
  SheetTracker blind;
  const SheetReading a = Letter('A');
  std::vector<TrackerEvent> last;
  for (int i = 0; i < 3; ++i) last = blind.Feed({PassKind::kLocated, &a, nullptr});
  ASSERT_EQ(last.size(), 1u);
  EXPECT_TRUE(last[0].sheetPicture.empty());
}

}  // namespace
}  // namespace quorvel
