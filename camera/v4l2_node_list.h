// The cameras among the /dev/videoN nodes. Every node is queried (opened, VIDIOC_QUERYCAP) once,
// when it is first seen, and remembered while it stays: the reading loop counts the cameras after
// every grab, and opening every node ten times a second would keep USB cameras awake and let a
// node that fails to open for a moment look like an unplugged camera.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/v4l2_system.h"

namespace quorvel {

// Capabilities of the node itself, not of the whole device it belongs to.
uint32_t NodeCaps(const v4l2_capability& cap);

// A camera's node: "/dev/videoN", the driver's card name (the path when the card is empty) and
// the bus path of the port it is plugged into (bus_info, e.g. "usb-0000:00:14.0-2"; may be empty).
struct CameraNode {
  std::string path;
  std::string name;
  std::string bus;
};

class V4l2NodeList {
 public:
  explicit V4l2NodeList(std::shared_ptr<V4l2System> system) : system_(std::move(system)) {}

  // The video capture nodes in numeric order (video2 before video10); 0, or a negative errno
  // when /dev cannot be read. A node is queried again when it has left /dev since, or when its
  // identity (device number, inode, change time) differs; a node that cannot be opened or
  // queried counts as no camera and is tried again on the next call; what kept it out goes into
  // `unusable` (when given), one line per node ("cannot open /dev/video0: Permission denied").
  // Thread-safe.
  int List(std::vector<CameraNode>& cameras, std::vector<std::string>* unusable = nullptr);

 private:
  // What a node answered when it was queried, and which node that was.
  struct KnownNode {
    NodeIdentity identity;
    bool capture = false;  // its device capabilities include video capture
    std::string name;
    std::string bus;
  };

  // Opens the node and asks for its capabilities; empty, or a line that says which failed and why.
  std::string Query(const std::string& path, KnownNode& known);

  const std::shared_ptr<V4l2System> system_;
  // Protects known_: the reading thread and the window's thread list at the same time. Held
  // across the queries as well, so that a new node is opened by one of them only.
  std::mutex mutex_;
  std::map<std::string, KnownNode> known_;  // by path: the nodes present at the last listing
};

}  // namespace quorvel
