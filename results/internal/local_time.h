// Inside the results library only: the time stamps stored with exams, keys and sheets.
#pragma once

#include <string>

namespace quorvel::results::internal {

// The current local time as ISO 8601 with the UTC offset, e.g. "2025-03-01T16:30:15+08:00".
std::string NowText();

}  // namespace quorvel::results::internal
