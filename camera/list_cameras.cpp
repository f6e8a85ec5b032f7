#include "camera/list_cameras.h"

#include <string>

#include "camera/camera_ds.h"

namespace quorvel {

int ListCameras(std::ostream& out) {
  const int count = CCameraDS::DeviceCount();
  int listed = 0;
  for (int i = 0; i < count; ++i) {
    char name[32] = {};
    // A camera unplugged since the count leaves its buffer empty; it is not shown.
    if (CCameraDS::DeviceName(i, name) != 1 || name[0] == '\0') continue;
    out << i << ": " << name << "\n";
    ++listed;
  }
  if (listed == 0) out << "no camera found\n";
  // A camera the user may not open is no camera to the list: say why, or it is just missing.
  const std::string why = CCameraDS::DeviceListProblem();
  if (!why.empty()) out << why << "\n";
  return 0;
}

}  // namespace quorvel
