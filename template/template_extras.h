// What a sheet template holds beyond its questions, as the readers use it: the student-number
// digit columns, the form block, the orientation mark and how a sheet read the other way round is
// straightened.
#pragma once

#include <optional>

#include "template/form_block.h"
#include "template/number_columns.h"
#include "template/orientation_mark.h"
#include "template/turned_shift.h"

namespace quorvel {

struct TemplateExtras {
  NumberColumns numberColumns;                     // student-number digits (none: no number)
  std::optional<OrientationMark> orientationMark;  // none: the sheet is taken as it lies
  TurnedShift turnedShift;                         // for a sheet graded turned (none: 0)
  std::optional<FormBlock> formBlock;              // none: one form, nothing to read
};

}  // namespace quorvel
