#include "tools/grade/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvel {

namespace {

constexpr int kMinBar = 10;  // a shorter bar says nothing; it is left out
constexpr int kMaxBar = 40;
constexpr double kMaxSeconds = 359999.0;  // 99:59:59

}  // namespace

std::string DurationText(double seconds) {
  const long total = static_cast<long>(std::ceil(std::clamp(seconds, 0.0, kMaxSeconds)));
  const long h = total / 3600;
  const long m = total / 60 % 60;
  const long s = total % 60;
  char text[32];
  if (h > 0) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", h, m, s);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", m, s);
  }
  return text;
}

std::string ProgressLine(size_t done, size_t total, double seconds, int columns) {
  done = std::min(done, total);
  std::string figures = std::to_string(done) + "/" + std::to_string(total);
  if (done > 0 && seconds > 0.0) {
    const double pace = static_cast<double>(done) / seconds;
    char text[64];
    std::snprintf(text, sizeof text, "  %.1f pictures/s  ", pace);
    figures += text + DurationText(static_cast<double>(total - done) / pace) + " left";
  }
  const int room = columns - 1;
  const int bar = std::min(kMaxBar, room - static_cast<int>(figures.size()) - 3);
  std::string line;
  if (bar >= kMinBar) {
    const int filled = total == 0 ? bar : static_cast<int>(done * static_cast<size_t>(bar) / total);
    line = "[" + std::string(filled, '#') + std::string(bar - filled, '-') + "] ";
  }
  line += figures;
  if (room > 0 && static_cast<int>(line.size()) > room) line.resize(room);
  return line;
}

}  // namespace quorvel
