// Cutting camera names to the 31 bytes of DeviceName's buffer without splitting a character.
#include "camera/device_name.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace quorvel {
namespace {

struct CutCase {
  const char* what;
  std::string name;
  size_t maxBytes;
  std::string expected;
};

void PrintTo(const CutCase& c, std::ostream* out) {
  *out << c.what;
}

// "3-byte character across the limit goes" -> "_3_byte_character_across_the_limit_goes"
std::string CaseName(const ::testing::TestParamInfo<CutCase>& info) {
  std::string name = "_";
  for (const char* p = info.param.what; *p != '\0'; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

class CutDeviceNameTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutDeviceNameTest, KeepsWholeCharactersOnly) {
  const CutCase& c = GetParam();
  EXPECT_EQ(CutDeviceName(c.name, c.maxBytes), c.expected) << c.what;
}

const std::string k30(30, 'a');
const std::string k29(29, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, CutDeviceNameTest,
    ::testing::Values(
        CutCase{"short name stays", "USB Camera", 31, "USB Camera"}, CutCase{"empty", "", 31, ""},
        CutCase{"32 ASCII bytes lose the last", k30 + "bc", 31, k30 + "b"},
        CutCase{"exactly 31 bytes stay", k30 + "b", 31, k30 + "b"},
        CutCase{"2-byte character across the limit goes", k30 + "\xC3\xA9", 31, k30},
        CutCase{"3-byte character across the limit goes", k29 + "\xE4\xB8\xAD", 31, k29},
        CutCase{"3-byte character ending on the limit stays", std::string(28, 'a') + "\xE4\xB8\xAD",
                31, std::string(28, 'a') + "\xE4\xB8\xAD"},
        CutCase{"4-byte character across the limit goes", k29 + "\xF0\x9F\x93\xB7", 31, k29},
        CutCase{"Chinese name cut to whole characters",
                "\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4"
                "\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4",
                31,
                "\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4"
                "\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4\xE6\x91\x84"},
        CutCase{"zero byte ends the name", std::string("Cam\0era", 7), 31, "Cam"},
        CutCase{"character cut short by the driver goes", "Cam \xE4\xB8", 31, "Cam "},
        CutCase{"stray continuation byte ends the name",
                "Cam\x80"
                "era",
                31, "Cam"},
        CutCase{"Latin-1 byte ends the name", "Cam\xE9ra", 31, "Cam"},
        CutCase{"overlong encoding ends the name", "Cam\xC0\xAF", 31, "Cam"},
        CutCase{"surrogate ends the name", "Cam\xED\xA0\x80", 31, "Cam"},
        CutCase{"code point past U+10FFFF ends the name", "Cam\xF4\x90\x80\x80", 31, "Cam"}),
    CaseName);

}  // namespace
}  // namespace quorvel
