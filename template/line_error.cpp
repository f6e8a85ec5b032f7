#include "template/line_error.h"

namespace quorvel {

std::string FormatLineError(const std::string& file, const LineError& error) {
  std::string text = file;
  if (error.line > 0) {
    text += ":" + std::to_string(error.line);
    if (error.column > 0) text += ":" + std::to_string(error.column);
  }
  return text + ": " + error.message;
}

}  // namespace quorvel
