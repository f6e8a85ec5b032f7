// The seeds of quorvel-accuracy, in blocks that never overlap: the frames the reading-confidence
// band and the read insets were chosen on are kept apart from the frames behind the published
// figures, so that no figure is measured on a frame that helped to tune what it measures.
#pragma once

#include <cstdint>

namespace quorvel::accuracy {

// Frames one block may hold at most; the blocks below are this far apart.
inline constexpr uint64_t kSeedBlock = 1000000;

// Tuning: the confidence band's frames over the condition range and its hard frames (and the
// read insets were fitted on the condition-range block).
inline constexpr uint64_t kConfidenceSeed = 1000001;
inline constexpr uint64_t kConfidenceHardSeed = 2000001;
// Tuning: the reading sessions the sheet tracker's rule was chosen on (out of focus and steep).
inline constexpr uint64_t kSequenceTuningSeed = 6000001;
// Tuning: covered sheets the cover check was tuned on (--covered with --covered-tuning). Half a
// block after the measured covered sheets, which therefore hold at most half a block.
inline constexpr uint64_t kCoveredTuningSeed = 8500001;
// Tuning: sheets through lenses and creased, bowed or both (--lens, --crease, --bow, --combined
// with --tuning), one block per mode, each row r from its block + r * kRowSeeds.
inline constexpr uint64_t kLensTuningSeed = 20000001;
inline constexpr uint64_t kCreaseTuningSeed = 21000001;
inline constexpr uint64_t kBowTuningSeed = 22000001;
inline constexpr uint64_t kCombinedTuningSeed = 23000001;
// Tuning: frames in hard light the outline search was tuned on (--hard-light with --tuning).
inline constexpr uint64_t kHardLightTuningSeed = 24000001;

// Measuring: the accuracy table (row r from kMeasureSeed + r * kRowSeeds), the one-factor sweeps
// and the reading sessions.
inline constexpr uint64_t kMeasureSeed = 3000001;
inline constexpr uint64_t kRowSeeds = 100000;
inline constexpr uint64_t kSweepSeed = 4000001;
inline constexpr uint64_t kSequenceSeed = 5000001;
// Measuring: sheets with the orientation mark shown both ways round (--turned).
inline constexpr uint64_t kTurnedSeed = 7000001;
// Measuring: sheets with a form block, one form filled in or on purpose none or two (--forms).
inline constexpr uint64_t kFormsSeed = 14000001;
// Measuring: sheets shown clean and covered by a hand, a pen or a sheet of paper (--covered).
inline constexpr uint64_t kCoveredSeed = 8000001;
inline constexpr uint64_t kCoveredSheetsMost = kCoveredTuningSeed - kCoveredSeed;
// Measuring: sheets through lenses, creased, bowed and both (--lens, --crease, --bow,
// --combined), one block per mode, row r from its block + r * kRowSeeds.
inline constexpr uint64_t kLensSeed = 10000001;
inline constexpr uint64_t kCreaseSeed = 11000001;
inline constexpr uint64_t kBowSeed = 12000001;
inline constexpr uint64_t kCombinedSeed = 13000001;
// Measuring: frames in hard light, dim, blurred and with a shadow across the line (--hard-light).
inline constexpr uint64_t kHardLightSeed = 15000001;

// True when frames first .. first + count - 1 share a seed with a tuning block.
inline bool TouchesTuningSeeds(uint64_t first, uint64_t count) {
  const uint64_t last = first + (count == 0 ? 0 : count - 1);
  for (const uint64_t block : {kConfidenceSeed, kConfidenceHardSeed, kSequenceTuningSeed,
                               kCoveredTuningSeed, kLensTuningSeed, kCreaseTuningSeed,
                               kBowTuningSeed, kCombinedTuningSeed, kHardLightTuningSeed}) {
    if (first < block + kSeedBlock && last >= block) return true;
  }
  return false;
}

}  // namespace quorvel::accuracy
