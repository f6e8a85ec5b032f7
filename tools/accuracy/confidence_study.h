// Choosing the reading-confidence band: the dark shares of filled and empty bubbles over
// simulated frames, and for candidate bands how many right readings stay certain and whether any
// misread sheet would be taken as certain.
#pragma once

#include <vector>

#include "engine/reading_confidence.h"
#include "tools/accuracy/accuracy_run.h"

namespace quorvel::accuracy {

class ConfidenceStudy {
 public:
  // Takes one graded frame (frames not located are only counted).
  void Add(const FrameResult& result);
  // Prints the share distributions, the band table and the figures for `current`; returns the
  // widest band of the table that keeps at least 99 % of right sheets certain and no misread
  // sheet certain (the current band when none does).
  ConfidenceBand Print(const ConfidenceBand& current) const;

 private:
  struct Sheet {
    bool misread = false;
    std::vector<double> ratios;  // every bubble's 1000 * darkCount / fill threshold, ascending
  };
  struct Figures {
    int right = 0;
    int rightCertain = 0;
    int misread = 0;
    int misreadCertain = 0;
  };
  Figures Evaluate(const ConfidenceBand& band) const;

  int frames_ = 0;
  std::vector<Sheet> sheets_;
  std::vector<double> filledShares_;
  std::vector<double> emptyShares_;
};

}  // namespace quorvel::accuracy
