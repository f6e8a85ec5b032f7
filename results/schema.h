// The tables of the results book and the steps that bring a book of any earlier version up to
// this one. A new book is made by running every step from the first, so the upgrade path is the
// one every book takes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvel::results {

// Stored in the file's header (PRAGMA application_id): "QRVB" marks a Quorvel results book.
inline constexpr int32_t kBookApplicationId = 0x51525642;

// PRAGMA user_version of a book this version writes.
inline constexpr int kBookVersion = 4;

// The SQL that takes a book from version i to version i + 1 is entry i (entry 0 makes an empty
// file a version-1 book). Never change an entry once released: add one.
const std::vector<std::string_view>& SchemaSteps();

}  // namespace quorvel::results
