// The answer key an exam of the results book was last graded with, offered again when its
// template is loaded after a restart: the key lives in the book with the exam, not in the
// window, and reading a known exam with an empty key would record every sheet with 0 points.
#pragma once

#include <string>

#include "template/answer_key_forms.h"
#include "template/question_list.h"

// Puts the latest key of the template's exam (named as recording names it, graded with a
// template file of the same content) into questions: key letters and the three points of every
// question. False, with questions unchanged, when the book does not exist or cannot be read, the
// exam is unknown or was graded with another template, or its latest key has no letter or another
// number of questions. examName receives the exam's name. With `forms`, an exam in several forms
// also gives the latest key of each form, with its map onto form A (forms->forms[0] is form A's,
// the key put into questions); one form leaves forms holding form A only.
bool TakeStoredKey(const std::string& bookPath, const std::string& templatePicture,
                   quorvel::QuestionList& questions, std::string& examName,
                   quorvel::ExamKeys* forms = nullptr);
