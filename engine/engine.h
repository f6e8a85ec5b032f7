// The recognition engine in one include: every step from a camera frame to a sheet's score.
#pragma once

#include "engine/bubble_grading.h"
#include "engine/frame_pipeline.h"
#include "engine/label_components.h"
#include "engine/mark_detector.h"
#include "engine/motion_check.h"
#include "engine/sheet_locator.h"
