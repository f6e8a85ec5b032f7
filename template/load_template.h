// Loading a template file in one go: its bytes read once, then its questions and every block
// beside them (student number, orientation mark, turned shift, form block) taken from them, with
// what is wrong with any of its lines.
#pragma once

#include <string>
#include <vector>

#include "template/line_error.h"
#include "template/question_list.h"
#include "template/template_extras.h"

namespace quorvel {

struct TemplateLoad {
  // The question lines read up to the first bad one (ReadTemplateFile's list), and whether the
  // file was read whole with every question line good.
  QuestionList questions;
  bool questionsOk = false;
  // Each block only when all its lines are good (a block with a bad line is left out).
  TemplateExtras extras;
  // The file's errors in this order: the file that cannot be opened or read (line 0, and then
  // nothing else), the first bad question line, then the bad lines of the number block, the
  // orientation mark, the turned shift and the form block.
  std::vector<LineError> errors;

  bool ok() const { return questionsOk && errors.empty(); }
};

// Loads the template file at path (the picture's path with ".dat").
TemplateLoad LoadTemplate(const std::string& path);

// The same from a template file's bytes.
TemplateLoad LoadTemplateBytes(const std::string& bytes);

}  // namespace quorvel
