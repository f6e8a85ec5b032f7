// The question records of a loaded sheet template: where each question's answer bubbles lie on
// the straightened sheet, the answer key and points set by the teacher, and the per-frame
// reading state that grading fills in. Plain value types; copies share nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// One answer bubble: the top-left corner of its sampling window on the straightened sheet.
struct BubbleSpot {
  int32_t x = 0;
  int32_t y = 0;
  int32_t darkCount = 0;  // mark pixels counted in the window in the current frame
};

// Moves every bubble window of the items (questions, or the digit columns of a student number) by
// dx, dy pixels.
template <typename Items>
void MoveWindows(Items& items, int32_t dx, int32_t dy) {
  for (auto& item : items) {
    for (BubbleSpot& b : item.bubbles) {
      b.x += dx;
      b.y += dy;
    }
  }
}

// One choice question. Field order is part of the record's definition; keep it.
struct QuestionItem {
  std::string name;                 // label from the template file, kept as raw bytes
  int32_t optionCount = 0;          // always equals bubbles.size()
  int32_t boxHeight = 0;            // rows of every bubble window of this question
  int32_t boxWidth = 0;             // columns of every bubble window of this question
  int32_t extraValue = 0;           // fifth number of the template line, only kept
  std::vector<BubbleSpot> bubbles;  // entry 0 is option A
  int32_t markedMask = 0;           // bit k: bubble k read as filled in the current frame
  int32_t keyMask = 0;              // bit 0 A .. bit 3 D; 0 means no answer was ever set
  float fullScore = 0.0f;
  float partialScore = 0.0f;
  float wrongScore = 0.0f;  // entered by the teacher, never awarded
  float gainedScore = 0.0f;
};

// Questions in template-file order; position 0 is question 1.
using QuestionList = std::vector<QuestionItem>;

// Clears the per-frame reading state (every darkCount, markedMask, gainedScore) and nothing else.
void ResetReading(QuestionItem& item);

}  // namespace quorvel
