#include "camera/v4l2_node_list.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

namespace quorvel {
namespace {

// The number N of an entry "videoN", or -1 for any other entry.
long long VideoNodeNumber(const std::string& entry) {
  constexpr std::string_view kPrefix = "video";
  if (entry.size() <= kPrefix.size() || entry.size() > kPrefix.size() + 9) return -1;
  if (entry.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
  const char* first = entry.data() + kPrefix.size();
  const char* last = entry.data() + entry.size();
  if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) return -1;
  long long number = -1;
  std::from_chars(first, last, number);
  return number;
}

}  // namespace

uint32_t NodeCaps(const v4l2_capability& cap) {
  return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

int V4l2NodeList::List(std::vector<CameraNode>& cameras, std::vector<std::string>* unusable) {
  cameras.clear();
  if (unusable != nullptr) unusable->clear();
  std::vector<std::string> entries;
  const int r = system_->ListDevNames(entries);
  if (r < 0) return r;
  std::vector<std::pair<long long, std::string>> numbered;
  for (std::string& entry : entries) {
    const long long number = VideoNodeNumber(entry);
    if (number >= 0) numbered.emplace_back(number, std::move(entry));
  }
  std::sort(numbered.begin(), numbered.end());

  std::lock_guard lock(mutex_);
  std::set<std::string> present;
  for (const auto& [number, entry] : numbered) {
    const std::string path = "/dev/" + entry;
    NodeIdentity identity;
    if (system_->Identify(path, identity) < 0) continue;  // gone since /dev was read
    auto known = known_.find(path);
    if (known == known_.end() || known->second.identity != identity) {
      KnownNode fresh;
      fresh.identity = identity;
      std::string failure = Query(path, fresh);
      if (!failure.empty()) {  // not remembered: tried again next time
        if (unusable != nullptr) unusable->push_back(std::move(failure));
        continue;
      }
      known = known_.insert_or_assign(path, std::move(fresh)).first;
    }
    present.insert(path);
    if (known->second.capture) cameras.push_back({path, known->second.name, known->second.bus});
  }
  // A node that left /dev, or no longer answers, is queried anew should it come back.
  std::erase_if(known_, [&](const auto& node) { return present.count(node.first) == 0; });
  return 0;
}

std::string V4l2NodeList::Query(const std::string& path, KnownNode& known) {
  const int opened = system_->Open(path);
  if (opened < 0) return "cannot open " + path + ": " + std::strerror(-opened);
  DeviceFd fd(system_, opened);
  v4l2_capability cap{};
  const int r = system_->Ioctl(fd.Get(), VIDIOC_QUERYCAP, &cap);
  if (r < 0) return "cannot ask " + path + " what it is: " + std::strerror(-r);
  known.capture = (NodeCaps(cap) & V4L2_CAP_VIDEO_CAPTURE) != 0;  // not metadata, output, radio
  const char* card = reinterpret_cast<const char*>(cap.card);
  known.name.assign(card, strnlen(card, sizeof(cap.card)));
  if (known.name.empty()) known.name = path;
  const char* bus = reinterpret_cast<const char*>(cap.bus_info);
  known.bus.assign(bus, strnlen(bus, sizeof(cap.bus_info)));
  return {};
}

}  // namespace quorvel
