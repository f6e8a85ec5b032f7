// The pixel count and bounding box of one labelled component, summed up while labelling so that
// the sheet locator need not read the label map once more. The frame pipeline keeps one per
// component in its work set.
#pragma once

#include <algorithm>

namespace quorvel {

struct ComponentSummary {
  int pixels = 0;
  int minX = 0, maxX = 0, minY = 0, maxY = 0;  // bounding box, meaningful when pixels > 0

  // No pixel yet in a picture of width x height (the box starts as the locator's steps say).
  static ComponentSummary Empty(int width, int height) { return {0, width, 0, height, 0}; }
  void Add(int x, int y) {
    ++pixels;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  // Add for the pixels first..last of row y.
  void AddRun(int first, int last, int y) {
    pixels += last - first + 1;
    minX = std::min(minX, first);
    maxX = std::max(maxX, last);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
};

}  // namespace quorvel
