#include "engine/label_components.h"

#include <algorithm>

#include "engine/internal/component_summary.h"
#include "engine/internal/pixel_helpers.h"

namespace quorvel {

void LabelMap::Create(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  labels.assign(static_cast<size_t>(width) * height, 0);
}

namespace {

int Label(const cv::Mat& mask, LabelMap& map, std::vector<internal::ComponentSummary>* summaries) {
  if (summaries) summaries->assign(1, internal::ComponentSummary{});
  if (!internal::IsGray8(mask)) {
    std::fill(map.labels.begin(), map.labels.end(), 0);
    return 0;
  }
  const int w = mask.cols;
  const int h = mask.rows;
  const size_t pixels = static_cast<size_t>(w) * h;
  if (map.width != w || map.height != h || map.labels.size() != pixels) map.Create(w, h);

  // Entry k is the label that provisional label k was merged into; a root points at itself.
  // Every pixel can start at most one label, so W * H + 1 entries always suffice. The table is
  // kept in the map between calls and only entries 0..n are used, so it is sized once.
  std::vector<int32_t>& parent = map.equivalence;
  if (parent.size() < pixels + 1) parent.assign(pixels + 1, 0);
  parent[0] = 0;
  int32_t n = 0;

  // Halving the path while looking up changes only which non-root entry points where, never
  // which label is a root, so the numbering below does not depend on it.
  auto root = [&parent](int32_t v) {
    while (parent[v] != v) {
      parent[v] = parent[parent[v]];
      v = parent[v];
    }
    return v;
  };

  int32_t* labels = map.labels.data();
  std::fill(labels, labels + pixels, 0);
  for (int y = 0; y < h; ++y) {
    int32_t* out = labels + static_cast<size_t>(y) * w;
    const int32_t* above = y > 0 ? out - w : nullptr;
    internal::ForEachNonZero(mask.ptr<uchar>(y), w, [&](int x, uchar) {
      // Of the four neighbours, those that are foreground are already partly joined: up-left,
      // up and up-right touch one another in the row above, and left touched up and up-left
      // when it was labelled. So when up is foreground every non-zero root equals its root, and
      // when only up is background, left and up-left share theirs. The general rule (the first
      // non-zero of left, up, up-left, up-right wins and the other roots are pointed at it,
      // whether smaller or larger) then needs at most the one merge below.
      const int32_t up = above ? root(above[x]) : 0;
      if (up != 0) {
        out[x] = up;
        return true;
      }
      const int32_t left = x > 0 ? root(out[x - 1]) : 0;
      const int32_t upLeft = above && x > 0 ? root(above[x - 1]) : 0;
      const int32_t upRight = above && x < w - 1 ? root(above[x + 1]) : 0;
      const int32_t d = left ? left : upLeft ? upLeft : upRight;
      if (d == 0) {
        ++n;
        parent[n] = n;
        out[x] = n;
        return true;
      }
      out[x] = d;
      if (upRight != 0 && upRight != d) parent[upRight] = d;
      return true;
    });
  }

  // Resolve every label to its root, then number the roots in increasing order of their label
  // (every root carries at least the pixel that started it). Roots hold their number negated so
  // that the table can serve for both steps.
  for (int32_t k = 1; k <= n; ++k) parent[k] = root(k);
  int32_t count = 0;
  for (int32_t k = 1; k <= n; ++k) {
    if (parent[k] == k) parent[k] = -(++count);
  }
  for (int32_t k = 1; k <= n; ++k) {
    if (parent[k] > 0) parent[k] = parent[parent[k]];
  }
  if (summaries) {
    summaries->assign(static_cast<size_t>(count) + 1, internal::ComponentSummary::Empty(w, h));
  }
  for (int y = 0; y < h; ++y) {
    int32_t* row = labels + static_cast<size_t>(y) * w;
    internal::ForEachNonZero(mask.ptr<uchar>(y), w, [&](int x, uchar) {
      const int32_t number = -parent[row[x]];
      row[x] = number;
      if (summaries) (*summaries)[number].Add(x, y);
      return true;
    });
  }
  return count;
}

}  // namespace

int LabelComponents(const cv::Mat& mask, LabelMap& map) {
  return Label(mask, map, nullptr);
}

namespace internal {

int LabelAndSummarize(const cv::Mat& mask, LabelMap& map,
                      std::vector<ComponentSummary>& summaries) {
  return Label(mask, map, &summaries);
}

}  // namespace internal

}  // namespace quorvel
