// The layers of the tree: every include and every CMake link of a library keeps to the table in
// docs/layers.txt, and the check itself catches each kind of breach in a small tree drawn here.
#include "tests/layers/layer_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tests/camera/temp_folder.h"

namespace quorvel::layers {
namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST(Layers, TheTreeKeepsToTheTable) {
  const fs::path root = QUORVEL_SOURCE_DIR;
  std::ifstream in(root / "docs" / "layers.txt");
  ASSERT_TRUE(in) << "cannot read docs/layers.txt";
  const LayerTable table = ReadLayerTable(in);
  ASSERT_FALSE(table.rules.empty());
  const std::vector<std::string> breaches = CheckLayers(root, table);
  EXPECT_TRUE(breaches.empty()) << Joined(breaches);
}

// A tree of three layers (base, mid, top with a Qt-free base and mid) and a free test folder,
// every file keeping to the table; each case below changes one file or line.
const char kRules[] =
    "base     | quorvel_base |          | no-qt\n"
    "mid      | quorvel_mid  | base     | no-qt\n"
    "top      | quorvel_top  | mid base | qt\n";

std::map<std::string, std::string> GoodTree() {
  return {
      {"base/base.h", "#pragma once\n#include <vector>\n"},
      {"base/internal/detail.h", "#pragma once\n"},
      {"base/base.cpp", "#include \"base/base.h\"\n#include \"base/internal/detail.h\"\n"},
      {"base/CMakeLists.txt",
       "add_library(quorvel_base STATIC base.cpp)\n"
       "add_library(quorvel::base ALIAS quorvel_base)\n"},
      {"mid/mid.cpp", "#include \"base/base.h\"\n"},
      {"mid/CMakeLists.txt",
       "add_library(quorvel_mid STATIC mid.cpp)\n"
       "target_link_libraries(quorvel_mid PUBLIC quorvel::base\n"
       "  PRIVATE quorvel::opencv_core SQLiteCpp)  # quorvel::top\n"},
      {"top/top.cpp", "#include <QWidget>\n#include \"mid/mid.h\"\n#include \"base/base.h\"\n"},
      {"top/CMakeLists.txt",
       "add_library(quorvel_top STATIC top.cpp)\n"
       "target_link_libraries(quorvel_top PUBLIC quorvel::mid Qt6::Widgets\n"
       "  $<$<BOOL:ON>:quorvel::base>)\n"},
      {"tests/top_test.cpp", "#include \"top/internal/x.h\"\n#include \"mid/mid.h\"\n"},
      {"tests/CMakeLists.txt",
       "add_executable(t top_test.cpp)\n"
       "target_link_libraries(t quorvel::top)\n"},
  };
}

TEST(Layers, CheckCatchesEveryKindOfBreach) {
  struct Case {
    const char* what;
    std::string file;  // changed (or added) in the good tree; empty: none
    std::string text;
    std::string table;   // lines after the table's "free:" line; empty: the good ones
    std::string breach;  // expected in the report; empty: none at all
  };
  const Case cases[] = {
      {"the good tree", "", "", "", ""},
      {"an include upwards", "base/base.cpp", "#include \"mid/mid.h\"\n", "",
       "base/base.cpp:1: base may not use mid (mid/mid.h)"},
      {"an include two layers up", "base/base.h", "#pragma once\n#include \"top/top.h\"\n", "",
       "base/base.h:2: base may not use top (top/top.h)"},
      {"into another folder's internal headers", "mid/mid.cpp",
       "#include \"base/base.h\"\n#include \"base/internal/detail.h\"\n", "",
       "mid/mid.cpp:2: mid reaches into the internal headers of base"},
      {"a public header that includes an internal one", "base/base.h",
       "#pragma once\n#include \"base/internal/detail.h\"\n", "",
       "base/base.h:2: a public header of base includes an internal one"},
      {"from a test folder", "mid/mid.cpp", "#include \"tests/fixture.h\"\n", "",
       "mid/mid.cpp:1: mid may not use tests/fixture.h"},
      {"from a folder the table does not know", "top/top.cpp", "#include \"other/x.h\"\n", "",
       "top/top.cpp:1: other/x.h is in no library folder of the table"},
      {"Qt below the programs", "mid/mid.cpp", "#include <QString>\n", "",
       "mid/mid.cpp:1: mid may not use Qt"},
      {"a link upwards", "base/CMakeLists.txt",
       "add_library(quorvel_base STATIC base.cpp)\n"
       "target_link_libraries(quorvel_base\n  PRIVATE quorvel_mid)\n",
       "", "base/CMakeLists.txt: base may not use mid (quorvel_mid)"},
      {"a Qt link below the programs", "mid/CMakeLists.txt",
       "add_library(quorvel_mid STATIC mid.cpp)\n"
       "target_link_libraries(quorvel_mid PUBLIC quorvel::base Qt6::Core)\n",
       "", "mid/CMakeLists.txt: mid may not use Qt (Qt6::Core)"},
      {"a link to a target the table lacks", "top/CMakeLists.txt",
       "add_library(quorvel_top STATIC top.cpp)\n"
       "target_link_libraries(quorvel_top PUBLIC quorvel::gadget)\n",
       "", "top/CMakeLists.txt: quorvel::gadget is no target of the table"},
      {"a library the table lacks", "mid/CMakeLists.txt",
       "add_library(quorvel_mid STATIC mid.cpp)\nadd_library(quorvel_extra STATIC x.cpp)\n", "",
       "mid/CMakeLists.txt: the library quorvel_extra is not in the table's line of mid"},
      {"a folder the table lacks", "extra/CMakeLists.txt", "add_executable(extra main.cpp)\n", "",
       "extra/CMakeLists.txt: the folder has no line in the table"},
      {"a table line that points upwards", "", "",
       "base | quorvel_base | mid | no-qt\nmid | quorvel_mid | base | no-qt\n"
       "top | quorvel_top | mid base | qt",
       "layer table line 2: base uses mid, not above it"},
      {"a table line that is not one", "", "", std::string(kRules) + "odd | quorvel_odd",
       "layer table line 5: not \"folder | targets | may use | qt or no-qt\""},
      {"a table line for a folder that is missing", "", "",
       std::string(kRules) + "gone | | base | no-qt", "gone: no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder root("layers");
    std::map<std::string, std::string> tree = GoodTree();
    if (!c.file.empty()) tree[c.file] = c.text;
    for (const auto& [name, text] : tree) {
      const fs::path path = root.Path() / name;
      fs::create_directories(path.parent_path());
      std::ofstream(path) << text;
    }
    std::istringstream tableText("free: tests\n" + (c.table.empty() ? kRules : c.table) + "\n");
    const std::vector<std::string> breaches = CheckLayers(root.Path(), ReadLayerTable(tableText));
    if (c.breach.empty()) {
      EXPECT_TRUE(breaches.empty()) << Joined(breaches);
    } else {
      ASSERT_EQ(breaches.size(), 1u) << Joined(breaches);
      EXPECT_EQ(breaches[0].substr(0, c.breach.size()), c.breach) << breaches[0];
    }
  }
}

}  // namespace
}  // namespace quorvel::layers
