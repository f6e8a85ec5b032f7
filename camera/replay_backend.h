// A camera made of files: a folder of pictures or a video file played as one camera, for the
// demo mode and the tests of the program.
#pragma once

#include <memory>
#include <string>

#include "camera/camera_backend.h"

namespace quorvel {

// How a replayed camera's name starts; the window shows it in its own language.
inline constexpr char kReplayNamePrefix[] = "Replay: ";

// One camera named kReplayNamePrefix and the folder's or file's name. `folderOrVideo` is a folder
// (its pictures: .jpg .jpeg .png .bmp .tif .tiff .webp .pbm .pgm .ppm, in byte order of their
// names), a single picture, or a video file that FFmpeg (or OpenCV's MJPEG reader) can decode. Each
// grab hands out the next picture or video frame, scaled to the frame size (template/frame_size.h)
// when it has another size, and starts again after the last; a picture that cannot be decoded
// is skipped. nullptr, with the reason in `error` when one is given, for a path that does not
// exist, a folder without pictures, or a video whose first frame cannot be decoded.
std::shared_ptr<CameraBackend> MakeReplayBackend(const std::string& folderOrVideo,
                                                 std::string* error);

}  // namespace quorvel
