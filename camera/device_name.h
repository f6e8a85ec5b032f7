// Camera names as the program shows them: cut to a byte limit without splitting a UTF-8
// character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// Bytes a camera name may take in DeviceName's 32-byte buffer, before the zero byte.
inline constexpr size_t kDeviceNameMaxBytes = 31;

// The longest start of `name` of at most `maxBytes` bytes made of whole, valid UTF-8 characters.
// A zero byte or an invalid sequence ends the name there.
std::string CutDeviceName(std::string_view name, size_t maxBytes = kDeviceNameMaxBytes);

}  // namespace quorvel
