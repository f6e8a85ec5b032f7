// What a sheet template holds beyond its questions, as the readers use it: the student-number
// digit columns and the orientation mark.
#pragma once

#include <optional>

#include "template/number_columns.h"
#include "template/orientation_mark.h"

namespace quorvel {

struct TemplateExtras {
  NumberColumns numberColumns;                     // student-number digits (none: no number)
  std::optional<OrientationMark> orientationMark;  // none: the sheet is taken as it lies
};

}  // namespace quorvel
