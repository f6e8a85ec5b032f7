// Grading one photo or scan file: read from disk, then graded as a still picture.
#pragma once

#include <string>

#include "engine/still_picture.h"

namespace quorvel {

struct PictureResult : StillResult {
  std::string file;
  std::string error;  // why the picture could not be read, when readable is false
};

// Reads the picture at path and grades it (see GradeImage).
PictureResult GradePicture(const std::string& path, bool upright, FrameWorkSet& work,
                           QuestionList& questions);

}  // namespace quorvel
