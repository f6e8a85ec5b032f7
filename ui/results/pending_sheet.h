// A graded sheet that waits for the teacher's look, as the results book keeps it
// (results/pending.h): the results window shows these and the program hands it new ones.
#pragma once

#include "results/pending.h"

namespace quorvel::ui {

using QuestionBox = results::QuestionBox;
using PendingSheet = results::PendingSheet;

}  // namespace quorvel::ui
