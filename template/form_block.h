// The form block of a sheet template: two to four bubbles, one per version of the exam (A, B, ...),
// of which the student fills the one of the version handed out. Its line has the wrapped-field
// form of the number lines with its own keyword, so the question and number readers pass over it.
//
// A form line, unwrapped: name, option count (2 to 4), window height, window width, then a row
// and a column per form bubble, form A first (each 2 more than the window's corner, as on question
// lines): 4 + 2 * option count fields.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "template/line_error.h"
#include "template/question_list.h"

namespace quorvel {

// The keyword that marks the form line. A line that also holds the question keyword is a question
// line and is left to the question reader.
inline constexpr const char* kFormKeyword = "juanxing";

// How many versions one exam can have, at least and at most.
inline constexpr int32_t kMinForms = 2;
inline constexpr int32_t kMaxForms = 4;

// Where the form bubbles lie in the straightened picture.
struct FormBlock {
  std::string name;
  int32_t boxHeight = 0;            // pixel rows of every bubble window
  int32_t boxWidth = 0;             // pixel columns
  std::vector<BubbleSpot> bubbles;  // form A first, kMinForms to kMaxForms entries
};

// The letter of form index `form` (0 = A).
inline char FormLetter(int form) {
  return static_cast<char>('A' + form);
}

struct FormBlockRead {
  bool ok = false;
  std::optional<FormBlock> block;  // none when the template has no form line
  std::vector<LineError> errors;   // bad lines and a second form line; line 0: the whole file
};

// Fills block from the unwrapped fields of one form line. Returns false with `why` (when given)
// saying what is wrong: an option count outside 2 to 4, a field count other than 4 + 2 * count,
// a window below 1 x 1. Numbers are read as on question lines.
bool ParseFormBlockLine(FormBlock& block, const std::vector<std::string>& fields, std::string* why);

// Reads the form line of a template file's bytes (scrambled as every template line). A bad line
// is an error at its line, and so is a second form line; the block is then left empty. A template
// without a form line reads ok with no block.
FormBlockRead ReadFormBlockStream(std::istream& in);

// The same on the template file at path; line 0 when it cannot be opened or read.
FormBlockRead ReadFormBlockFile(const std::string& path);

// Plain text of the form line, every field wrapped in double quotes, positions written as the file
// stores them. Empty when it would not read back: a name without the form keyword or with the
// question keyword or another reader's keyword (number, orientation, turned shift), a comma, a
// double quote, CR or LF, a bubble count outside 2 to 4.
std::optional<std::string> FormatFormBlockLine(const FormBlock& block);

}  // namespace quorvel
