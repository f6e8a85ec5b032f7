#include "engine/label_components.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/internal/component_summary.h"
#include "engine/internal/pixel_helpers.h"

namespace quorvel {

void LabelMap::Create(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  labels.assign(static_cast<size_t>(width) * height, 0);
}

namespace {

// Bit i set for each non-zero byte p[i], i = 0 .. n - 1 (n <= 64).
uint64_t NonZeroBits(const uchar* p, int n) {
#if defined(__SSE2__)
  if (n == 64) {
    const __m128i zero = _mm_setzero_si128();
    uint64_t zeros = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      zeros |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))}
               << (16 * k);
    }
    return ~zeros;
  }
#endif
  uint64_t bits = 0;
  for (int i = 0; i < n; ++i) bits |= uint64_t{p[i] != 0} << i;
  return bits;
}

// Calls f(first, last) for each run of non-zero pixels of the row, left to right.
template <class F>
void ForEachRun(const uchar* row, int w, F&& f) {
  int open = -1;  // first column of the run being read
  uint64_t carry = 0;
  for (int x0 = 0; x0 < w; x0 += 64) {
    const uint64_t bits = NonZeroBits(row + x0, std::min(64, w - x0));
    // A set bit where a run starts or where the pixel after a run is.
    uint64_t edges = bits ^ ((bits << 1) | carry);
    carry = bits >> 63;
    for (; edges != 0; edges &= edges - 1) {
      const int at = x0 + std::countr_zero(edges);
      if (open < 0) {
        open = at;
      } else {
        f(open, at - 1);
        open = -1;
      }
    }
  }
  if (open >= 0) f(open, w - 1);
}

// The labelling works on runs of foreground pixels but keeps the pixel-by-pixel rule: a pixel
// takes the label of the first foreground one of left, up, up-left and up-right, and the roots
// of the others are pointed at it. Along a run that is: the run's first pixel takes the root of
// the row above's run that touches it (only one can), or a new label when none does; every
// other run above that touches the run is then joined to that root, left to right, as the
// pixels meeting it would join it. So the same labels end up as roots as when going pixel by
// pixel, and the components get the same numbers.
int Label(const cv::Mat& mask, LabelMap& map, std::vector<ComponentSummary>* summaries) {
  if (summaries) summaries->assign(1, ComponentSummary{});
  if (!internal::IsGray8(mask)) {
    std::fill(map.labels.begin(), map.labels.end(), 0);
    return 0;
  }
  const int w = mask.cols;
  const int h = mask.rows;
  const size_t pixels = static_cast<size_t>(w) * h;
  if (map.width != w || map.height != h || map.labels.size() != pixels) map.Create(w, h);

  // A row holds at most (W + 1) / 2 runs, and every run starts at most one label. The scratch
  // is kept in the map between calls, so it is sized once.
  const size_t maxRuns = static_cast<size_t>((w + 1) / 2) * h;
  if (map.runs.size() < maxRuns) map.runs.resize(maxRuns);
  if (map.rowRuns.size() < static_cast<size_t>(h) + 1)
    map.rowRuns.resize(static_cast<size_t>(h) + 1);
  // Entry k is the label that provisional label k was merged into; a root points at itself.
  std::vector<int32_t>& parent = map.equivalence;
  if (parent.size() < maxRuns + 1) parent.assign(maxRuns + 1, 0);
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

  LabelMap::Run* runs = map.runs.data();
  int32_t* rowRuns = map.rowRuns.data();
  int32_t stored = 0;
  for (int y = 0; y < h; ++y) {
    rowRuns[y] = stored;
    // The runs of the row above that may still touch a run of this row.
    int32_t a = y > 0 ? rowRuns[y - 1] : 0;
    const int32_t aboveEnd = y > 0 ? rowRuns[y] : 0;
    ForEachRun(mask.ptr<uchar>(y), w, [&](int first, int last) {
      while (a < aboveEnd && runs[a].last < first - 1) ++a;
      int32_t k = a;
      int32_t r = 0;
      if (k < aboveEnd && runs[k].first <= first + 1) {
        r = root(runs[k].label);
        ++k;
      } else {
        r = ++n;
        parent[n] = n;
      }
      for (; k < aboveEnd && runs[k].first <= last + 1; ++k) {
        const int32_t other = root(runs[k].label);
        if (other != r) parent[other] = r;
      }
      // The last run above that touched this one may touch the next one too.
      if (k > a) a = k - 1;
      runs[stored++] = {first, last, r};
    });
  }
  rowRuns[h] = stored;

  // Resolve every label to its root, then number the roots in increasing order of their label
  // (every root carries at least the run that started it). Roots hold their number negated so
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
    summaries->assign(static_cast<size_t>(count) + 1, ComponentSummary::Empty(w, h));
  }
  // Every pixel of the map is written once: background between the runs, numbers on them.
  int32_t* labels = map.labels.data();
  for (int y = 0; y < h; ++y) {
    int32_t* row = labels + static_cast<size_t>(y) * w;
    int x = 0;
    for (int32_t k = rowRuns[y]; k < rowRuns[y + 1]; ++k) {
      const LabelMap::Run& run = runs[k];
      const int32_t number = -parent[run.label];
      std::fill(row + x, row + run.first, 0);
      std::fill(row + run.first, row + run.last + 1, number);
      if (summaries) (*summaries)[number].AddRun(run.first, run.last, y);
      x = run.last + 1;
    }
    std::fill(row + x, row + w, 0);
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
