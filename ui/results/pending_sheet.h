// A graded sheet that grading was not sure of, handed to the results window to wait until the
// teacher has looked at it. Plain data: the program fills it in from grading's result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::ui {

// Where a question's boxes are on the sheet's picture, in the picture's pixels.
struct QuestionBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct PendingSheet {
  int64_t examId = 0;
  int64_t keyId = 0;               // the key it was graded with (results::RecordKey)
  std::string studentNumber;       // as read; may be empty or hold '?'
  std::string source;              // camera name or picture file
  std::vector<int32_t> readMasks;  // per question, the options read (bit 0 "A")
  std::vector<int> uncertain;      // 0-based questions whose reading is unclear
  std::vector<unsigned char> png;  // the straightened sheet with grading's marks
  std::vector<QuestionBox> boxes;  // per question; may be empty (nothing is framed then)
};

}  // namespace quorvel::ui
