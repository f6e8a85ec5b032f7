// A small reader of zip archives for the tests: the names of the entries and their contents
// (stored or deflated), enough to look inside an .xlsx file.
#pragma once

#include <map>
#include <string>

namespace quorvel::results::testing {

// Entry name -> content. False when the bytes are not a zip archive this reader understands.
bool ReadZip(const std::string& bytes, std::map<std::string, std::string>& entries);

}  // namespace quorvel::results::testing
