// A locale whose decimal point is a comma, as German and French desktops have it: for tests that
// points read and write the same whatever the locale says.
#pragma once

#include <clocale>
#include <cstring>
#include <string>

namespace quorvel::test_support {

// The name to give child processes in LC_ALL.
inline constexpr const char* kCommaLocaleName = "de_DE.UTF-8";

// Sets the numeric locale of this process to one with a decimal comma for the object's life, and
// back to what it was after. active() is false when no such locale is installed (on Debian and
// Ubuntu, the package locales-all has them).
class CommaLocale {
 public:
  CommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {kCommaLocaleName, "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_NUMERIC, name) &&
          std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
        active_ = true;
        return;
      }
    }
    std::setlocale(LC_NUMERIC, saved_.c_str());
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  ~CommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

}  // namespace quorvel::test_support
