// Inside the results library only: export files appear whole or not at all. They are written
// under a temporary name beside the target and renamed over it once complete.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::results::internal {

// The temporary name used while `path` is being written.
std::string TemporaryNameFor(const std::string& path);

// Renames the finished temporary file to path; on failure removes it and says why.
bool Publish(const std::string& temporary, const std::string& path, std::string* error);

// Writes bytes to path through a temporary file, synced before the rename.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace quorvel::results::internal
