#include "results/internal/local_time.h"

#include <ctime>
#include <string_view>

namespace quorvel::results::internal {

std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  // strftime's %z gives "+0800"; ISO 8601 readers prefer "+08:00".
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  const std::string_view s(text, n);
  if (s.size() < 5) return std::string(s);
  return std::string(s.substr(0, s.size() - 2)) + ":" + std::string(s.substr(s.size() - 2));
}

}  // namespace quorvel::results::internal
