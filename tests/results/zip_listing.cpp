#include "tests/results/zip_listing.h"

#include <zlib.h>

#include <cstdint>

namespace quorvel::results::testing {

namespace {

constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint32_t kDirectoryEntry = 0x02014b50;
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr size_t kEndOfDirectorySize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

bool Inflate(const std::string& in, size_t size, std::string& out) {
  out.assign(size, '\0');
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return r == Z_STREAM_END && z.total_out == size;
}

}  // namespace

bool ReadZip(const std::string& b, std::map<std::string, std::string>& entries) {
  entries.clear();
  if (b.size() < kEndOfDirectorySize) return false;
  size_t end = b.size() - kEndOfDirectorySize;
  while (Le(b, end, 4) != kEndOfDirectory) {
    if (end == 0) return false;
    --end;
  }
  const uint32_t count = Le(b, end + 10, 2);
  size_t at = Le(b, end + 16, 4);
  for (uint32_t i = 0; i < count; ++i) {
    if (at + kDirectoryEntrySize > b.size() || Le(b, at, 4) != kDirectoryEntry) return false;
    const uint16_t method = static_cast<uint16_t>(Le(b, at + 10, 2));
    const uint32_t packed = Le(b, at + 20, 4);
    const uint32_t size = Le(b, at + 24, 4);
    const uint32_t nameLength = Le(b, at + 28, 2);
    const uint32_t extra = Le(b, at + 30, 2);
    const uint32_t comment = Le(b, at + 32, 2);
    const uint32_t local = Le(b, at + 42, 4);
    const std::string name = b.substr(at + kDirectoryEntrySize, nameLength);
    at += kDirectoryEntrySize + nameLength + extra + comment;
    if (local + kLocalHeaderSize > b.size() || Le(b, local, 4) != kLocalHeader) return false;
    const size_t data = local + kLocalHeaderSize + Le(b, local + 26, 2) + Le(b, local + 28, 2);
    if (data + packed > b.size()) return false;
    const std::string raw = b.substr(data, packed);
    if (method == kStored) {
      entries[name] = raw;
    } else if (method == kDeflated) {
      if (!Inflate(raw, size, entries[name])) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace quorvel::results::testing
