// Connected-component labelling of a mark mask (8-connected, runs of foreground pixels joined
// through an equivalence table), numbered in the order the sheet locator relies on when
// components tie in size.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace quorvel {

// One 32-bit signed label per pixel, row after row with no gap (index y*W + x). Owned by caller.
// 0 is background, 1..M component numbers.
struct LabelMap {
  int width = 0;
  int height = 0;
  std::vector<int32_t> labels;
  // Scratch space of LabelComponents (its equivalence table, the runs of foreground pixels and
  // where each row's runs begin), kept so that labelling frame after frame allocates nothing.
  // Holds no meaning between calls.
  struct Run {
    int32_t first, last;  // columns of the run's first and last pixel
    int32_t label;        // the provisional label it was given
  };
  std::vector<int32_t> equivalence;
  std::vector<Run> runs;
  std::vector<int32_t> rowRuns;

  // Sizes the map for w x h pixels, all labels 0. Negative sizes count as 0.
  void Create(int w, int h);
  int32_t at(int x, int y) const { return labels[static_cast<size_t>(y) * width + x]; }
};

// Labels the 8-connected components of the non-zero pixels of mask (CV_8UC1) into map, which is
// resized to the mask when its size differs. Every foreground pixel gets 1..M, background 0.
// Components are numbered in the increasing order of the provisional label that their merges
// leave as root (a merge points the losing roots at the label the current pixel takes).
// Returns M >= 0; 0 with an all-zero map for a mask that is empty or not CV_8UC1.
int LabelComponents(const cv::Mat& mask, LabelMap& map);

}  // namespace quorvel
