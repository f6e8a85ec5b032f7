// Writes a sheet template (the drawn blank sheet as JPG and its scrambled .dat file) for the
// main window's tests.
#pragma once

#include <QString>

#include "template/question_list.h"

// Returns the picture's path, dir + "/" + name.
QString WriteTemplate(const QString& dir, const quorvel::QuestionList& questions,
                      const char* name = "sheet.jpg");
