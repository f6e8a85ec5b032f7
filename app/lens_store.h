// What the program has learnt of each camera's lens, kept in the user's settings so that a later
// run with that camera starts corrected. A camera is known by its name and the bus path of the
// port it is plugged into (V4L2's bus_info, "usb-0000:00:14.0-2"): two cameras of one model on two
// ports are told apart, and a camera moved to another port is learnt anew.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "engine/lens_model.h"

class QSettings;

namespace quorvel {

struct CameraIdentity {
  std::string name;     // as the driver calls it (any bytes)
  std::string busPath;  // empty when the camera source does not tell it
};

struct StoredLens {
  LensModel lens;  // for the picture size asked for: norm from it, the centre where it was
                   // learnt (in half diagonals from the middle)
  int passes = 0;  // trusted passes it was learnt from (at most what the learner keeps)
};

class LensStore {
 public:
  // Keeps the lenses in `settings`, which must outlive the store; by default in the program's own
  // settings (QSettings with the application's names).
  explicit LensStore(QSettings* settings = nullptr);
  ~LensStore();
  LensStore(const LensStore&) = delete;
  LensStore& operator=(const LensStore&) = delete;

  // The lens learnt for this camera, for pictures of `picture`'s size: lambda is measured in half
  // diagonals, so a lens learnt at another size of the same shape serves; nothing when none was
  // kept, it was learnt at another aspect ratio, or what is kept is not a lens (edited by hand).
  std::optional<StoredLens> Load(const CameraIdentity& camera, cv::Size picture) const;

  // Keeps the lens learnt on pictures of `picture`'s size, replacing what was kept before.
  void Save(const CameraIdentity& camera, cv::Size picture, const LensModel& lens, int passes);

  // Forgets this camera's lens.
  void Forget(const CameraIdentity& camera);

 private:
  std::unique_ptr<QSettings> owned_;  // the program's own settings, when none was given
  QSettings& settings_;               // after owned_, which it may refer to
};

}  // namespace quorvel
