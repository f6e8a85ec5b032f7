#include "template/question_list.h"

#include <algorithm>

namespace quorvel {

void ResetReading(QuestionItem& item) {
  // optionCount and bubbles agree for every record the reader makes; the bound keeps a
  // hand-made record that breaks that rule from writing past the array.
  const size_t n =
      std::min(static_cast<size_t>(std::max(item.optionCount, 0)), item.bubbles.size());
  for (size_t k = 0; k < n; ++k) item.bubbles[k].darkCount = 0;
  item.markedMask = 0;
  item.gainedScore = 0.0f;
}

}  // namespace quorvel
