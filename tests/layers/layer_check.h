// The check of the tree's layers: reads the table of what each library folder may use
// (docs/layers.txt) and lists every #include "..." and every target_link_libraries item of the
// tree that goes against it.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace quorvel::layers {

struct LayerRule {
  std::string folder;                // "engine", "ui/answers"
  std::vector<std::string> targets;  // the CMake targets the folder makes
  std::vector<std::string> mayUse;   // folders it may include from and link to
  bool qt = false;                   // it may use Qt
};

struct LayerTable {
  std::vector<LayerRule> rules;     // bottom up, as listed
  std::vector<std::string> free;    // folders that may use everything, used by nothing
  std::vector<std::string> errors;  // lines of the table that could not be read or break its rules
};

LayerTable ReadLayerTable(std::istream& in);

// Every breach of the table in the tree at `root`, one line each ("camera/x.cpp:4: camera may not
// use app (app/varko_dlg.h)"); empty when the tree keeps to it. The table's own errors come
// first.
std::vector<std::string> CheckLayers(const std::filesystem::path& root, const LayerTable& table);

}  // namespace quorvel::layers
