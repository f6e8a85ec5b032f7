#include "engine/reading_confidence.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/bubble_grading.h"

namespace quorvel {

namespace {

// Dark pixels over the window area; 0 when the window has no area (it is never sampled).
double DarkShare(int32_t darkCount, int32_t boxWidth, int32_t boxHeight) {
  if (boxWidth <= 0 || boxHeight <= 0) return 0.0;
  return static_cast<double>(darkCount) /
         (static_cast<double>(boxWidth) * static_cast<double>(boxHeight));
}

constexpr int64_t kPermille = 1000;

// scaled >= permille * threshold (threshold > 0), without overflowing: a product beyond int64
// is beyond any scaled count.
bool AtLeastShareOf(int64_t scaled, int32_t permille, int64_t threshold) {
  const int64_t p = std::max<int64_t>(permille, 0);
  if (p > 0 && threshold > std::numeric_limits<int64_t>::max() / p) return false;
  return scaled >= p * threshold;
}

// scaled <= permille * threshold (threshold > 0), without overflowing.
bool AtMostShareOf(int64_t scaled, int32_t permille, int64_t threshold) {
  const int64_t p = std::max<int64_t>(permille, 0);
  if (p > 0 && threshold > std::numeric_limits<int64_t>::max() / p) return true;
  return scaled <= p * threshold;
}

std::vector<int> TruePositions(const std::vector<bool>& flags) {
  std::vector<int> out;
  for (size_t i = 0; i < flags.size(); ++i) {
    if (flags[i]) out.push_back(static_cast<int>(i));
  }
  return out;
}

}  // namespace

bool SheetReading::Uncertain() const {
  if (covered || dimPaper) return true;
  for (const QuestionReading& q : questions) {
    if (q.uncertain) return true;
  }
  for (bool d : digitsUncertain) {
    if (d) return true;
  }
  return hasForm && FormNeedsLook(form);
}

std::vector<int> SheetReading::UncertainQuestions() const {
  std::vector<bool> flags;
  flags.reserve(questions.size());
  for (const QuestionReading& q : questions) flags.push_back(q.uncertain);
  return TruePositions(flags);
}

std::vector<int> SheetReading::UncertainDigits() const {
  return TruePositions(digitsUncertain);
}

bool SheetReading::SameMarks(const SheetReading& other) const {
  if (questions.size() != other.questions.size() || number != other.number ||
      hasForm != other.hasForm || form.filledMask != other.form.filledMask) {
    return false;
  }
  for (size_t i = 0; i < questions.size(); ++i) {
    if (questions[i].markedMask != other.questions[i].markedMask) return false;
  }
  return true;
}

bool InConfidenceBand(int32_t darkCount, int64_t threshold, const ConfidenceBand& band) {
  if (threshold <= 0) return true;
  const int64_t scaled = int64_t{kPermille} * darkCount;
  return AtLeastShareOf(scaled, band.lowerPermille, threshold) &&
         AtMostShareOf(scaled, band.upperPermille, threshold);
}

SheetReading ReadConfidence(const QuestionList& graded, const FrameOutcome& outcome,
                            const ConfidenceBand& band) {
  SheetReading reading;
  reading.score = outcome.score;
  reading.scoreText = outcome.scoreText;
  reading.dimPaper = outcome.dimmestPaper < kDimPaperLevel;
  const int64_t threshold = FillThreshold(graded);
  reading.questions.reserve(graded.size());
  for (const QuestionItem& item : graded) {
    QuestionReading q;
    q.markedMask = item.markedMask;
    q.darkShares.reserve(item.bubbles.size());
    for (const BubbleSpot& b : item.bubbles) {
      q.darkShares.push_back(DarkShare(b.darkCount, item.boxWidth, item.boxHeight));
      if (InConfidenceBand(b.darkCount, threshold, band)) q.uncertain = true;
    }
    reading.questions.push_back(std::move(q));
  }
  // Windows beside their printed boxes read the paper next to them: clear, and not to be trusted.
  for (int i : outcome.windowsOffBoxes) {
    if (i >= 0 && static_cast<size_t>(i) < reading.questions.size()) {
      reading.questions[static_cast<size_t>(i)].uncertain = true;
    }
  }
  return reading;
}

}  // namespace quorvel
