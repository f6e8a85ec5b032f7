// The bytes of a template file made of plain lines, for the tests of the template's line readers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template/template_writer.h"

namespace quorvel::testing {

inline std::string Scrambled(const std::vector<std::string>& plainLines) {
  std::string plain;
  for (const std::string& l : plainLines) plain += l + "\n";
  const ScrambleResult r = ScrambleTemplateText(plain);
  EXPECT_TRUE(r.ok);
  return r.data;
}

}  // namespace quorvel::testing
