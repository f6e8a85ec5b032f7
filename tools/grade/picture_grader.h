// Grading one photo or scan with the camera's pipeline: scaled to the camera format, turned as
// the camera would see it, analysed as a still frame.
#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "engine/frame_pipeline.h"
#include "question_list.h"

namespace quorvel {

// The camera format that templates are made for.
inline const cv::Size kCameraFrameSize(640, 480);

struct PictureResult {
  std::string file;
  bool readable = false;  // false: the picture could not be read (error says why)
  std::string error;
  FrameOutcome outcome;  // status, score and score text of the pass
  QuestionList graded;   // the graded questions (marks and points), when located
  cv::Mat sheet;         // the straightened sheet with grading's marks, when located
};

// Loads the picture at path and grades it against `questions` (their keys and points set).
// upright: the picture shows the sheet the right way up, as a scan or a photo taken the normal
// way does; it is then turned by 180 degrees first, since the pipeline turns every frame as the
// camera in the reading set-up sees the sheet upside down. The work set is reused between calls
// (one per thread); `questions` is this thread's own copy.
PictureResult GradePicture(const std::string& path, bool upright, FrameWorkSet& work,
                           QuestionList& questions);

// The same for a picture already in memory (any size, BGR, BGRA or gray).
PictureResult GradeImage(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                         QuestionList& questions);

}  // namespace quorvel
