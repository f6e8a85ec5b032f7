// Export files appear whole or not at all: written under a temporary name beside the target and
// renamed over it once complete. The results library's exports and the printable report use it.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::results {

// The file an export to `path` replaces: path itself when it is a regular file or names none
// yet, the regular file a symbolic link at path leads to (the link stays). False, with the reason
// in error, for a folder, a device, a pipe or a socket (never replaced) and a link that leads
// nowhere.
bool OutputTarget(const std::string& path, std::string& target, std::string* error);

// The temporary name used while `path` is being written.
std::string TemporaryNameFor(const std::string& path);

// Renames the finished temporary file to path (an OutputTarget), unless path has meanwhile
// become something else than a regular file; on failure removes it and says why.
bool Publish(const std::string& temporary, const std::string& path, std::string* error);

// Writes bytes to the OutputTarget of path through a temporary file, synced before the rename.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace quorvel::results
