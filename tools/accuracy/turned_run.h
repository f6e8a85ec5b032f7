// Sheets that print the orientation mark, shown the right way and turned by 180 degrees: what the
// still-picture route (GradeImage) and the camera's pass make of each.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/cover_check.h"
#include "engine/frame_pipeline.h"
#include "template/orientation_mark.h"
#include "template/question_list.h"
#include "template/template_extras.h"

namespace quorvel::accuracy {

// What one route made of one camera frame of a sheet lying still.
struct RouteResult {
  std::string status;
  bool scored = false;        // a score was given
  bool gradedTurned = false;  // still route: the sheet was straightened turned by 180 degrees
  bool readRight = false;     // scored, every question read as marked and the score right
  bool wrongScore = false;    // scored, and the score differs from what the marks earn
  bool uncertain = false;     // scored, and some bubble lies in the reading-confidence band
  // Scored: the mean centre of the marks around filled windows against the centres of the
  // windows read (moved by the turned shift for a sheet graded turned), in straightened pixels.
  cv::Point2d fillOffset;
};

// The frame as a still picture (as the camera delivers it), graded with the template's mark and
// turned shift.
RouteResult StillRoute(const cv::Mat& frame, const QuestionList& questions,
                       const std::vector<int>& answers, const TemplateExtras& extras,
                       FrameWorkSet& work);

// The frame as quorvel-grade --as-camera grades it beside the template picture: every turn the
// orientation mark allows, the number block, and the cover check against `cover`.
RouteResult GraderRoute(const cv::Mat& frame, const QuestionList& questions,
                        const std::vector<int>& answers, const TemplateExtras& extras,
                        const CoverReference& cover, FrameWorkSet& work);

// The frame as the reading loop's pass over a sheet at rest, with the template's mark.
RouteResult CameraRoute(const cv::Mat& frame, const QuestionList& questions,
                        const std::vector<int>& answers, const OrientationMark& mark,
                        FrameWorkSet& work);

struct RouteTally {
  int sheets = 0;
  int scored = 0;
  int gradedTurned = 0;
  int readRight = 0;
  int wrongScore = 0;
  int uncertain = 0;
  int wrongCertain = 0;                 // scored wrong and yet certain
  cv::Point2d fillOffsetSum;            // of the scored sheets' fillOffset
  std::map<std::string, int> unscored;  // the statuses of the frames given no score
  std::vector<uint64_t> wrongSeeds;     // the frames scored wrong
};

void Count(RouteTally& tally, const RouteResult& result, uint64_t seed);

}  // namespace quorvel::accuracy
