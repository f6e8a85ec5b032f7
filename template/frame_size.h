// The camera format that templates are made for: bubble positions in a template file are pixel
// positions in a frame of this size, and every source of frames delivers it.
#pragma once

namespace quorvel {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 480;

}  // namespace quorvel
