#include "tests/layers/layer_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace quorvel::layers {
namespace fs = std::filesystem;
namespace {

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> Split(const std::string& s, char by) {
  std::vector<std::string> parts;
  std::istringstream in(s);
  for (std::string part; std::getline(in, part, by);) parts.push_back(Trim(part));
  return parts;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

bool IsUnder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// The rule of the deepest folder that holds `path`; nullptr when none does.
const LayerRule* OwnerOf(const LayerTable& table, const std::string& path) {
  const LayerRule* owner = nullptr;
  for (const LayerRule& rule : table.rules) {
    if (IsUnder(path, rule.folder) && (!owner || rule.folder.size() > owner->folder.size())) {
      owner = &rule;
    }
  }
  return owner;
}

bool IsFree(const LayerTable& table, const std::string& path) {
  return std::any_of(table.free.begin(), table.free.end(),
                     [&](const std::string& f) { return IsUnder(path, f); });
}

bool IsSourceFile(const fs::path& p) {
  const std::string name = p.filename().string();
  for (const char* end : {".h", ".hpp", ".cpp", ".cc", ".h.in"}) {
    const std::string e = end;
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) {
      return true;
    }
  }
  return false;
}

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsInternal(const std::string& path) {
  return path.find("/internal/") != std::string::npos;
}

bool IsHeader(const std::string& path) {
  return path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0;
}

// What the file `includer` of `user` may do with the header at `header` (paths from the top of
// the tree); empty when it may include it, else why not.
std::string IncludeBreach(const LayerTable& table, const LayerRule& user,
                          const std::string& includer, const std::string& header) {
  const LayerRule* owner = OwnerOf(table, header);
  if (owner == nullptr) {
    if (IsFree(table, header)) return user.folder + " may not use " + header;
    return header + " is in no library folder of the table";
  }
  if (owner == &user) {
    // Whoever includes a folder's public header would reach its internal ones through it.
    if (IsInternal(header) && IsHeader(includer) && !IsInternal(includer)) {
      return "a public header of " + user.folder + " includes an internal one";
    }
    return {};
  }
  if (!Contains(user.mayUse, owner->folder)) return user.folder + " may not use " + owner->folder;
  if (IsInternal(header)) {
    return user.folder + " reaches into the internal headers of " + owner->folder;
  }
  return {};
}

void CheckIncludes(const fs::path& root, const LayerTable& table, std::vector<std::string>& out) {
  static const std::regex kQuoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  static const std::regex kQt(R"(^\s*#\s*include\s*<Q[A-Za-z])");
  for (const LayerRule& rule : table.rules) {
    const fs::path folder = root / rule.folder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      out.push_back(rule.folder + ": no such folder");
      continue;
    }
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file() && IsSourceFile(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      const std::string name = fs::relative(file, root).generic_string();
      if (OwnerOf(table, name) != &rule) continue;  // a deeper folder's file
      std::istringstream lines(ReadWhole(file));
      int number = 0;
      for (std::string line; std::getline(lines, line);) {
        ++number;
        std::smatch m;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        if (std::regex_search(line, m, kQuoted)) {
          const std::string why = IncludeBreach(table, rule, name, m[1].str());
          if (!why.empty()) out.push_back(where + why + " (" + m[1].str() + ")");
        } else if (!rule.qt && std::regex_search(line, kQt)) {
          out.push_back(where + rule.folder + " may not use Qt (" + Trim(line) + ")");
        }
      }
    }
  }
}

// The CMake text without its comments.
std::string WithoutComments(const std::string& text) {
  std::string kept;
  bool comment = false;
  for (char c : text) {
    if (c == '#') comment = true;
    if (c == '\n') comment = false;
    if (!comment) kept += c;
  }
  return kept;
}

// The words of every call of `command` in the CMake text (its arguments, split at white space).
std::vector<std::vector<std::string>> Calls(const std::string& text, const std::string& command) {
  std::vector<std::vector<std::string>> calls;
  const std::regex open("\\b" + command + "\\s*\\(");
  for (std::sregex_iterator it(text.begin(), text.end(), open), end; it != end; ++it) {
    const size_t first = static_cast<size_t>(it->position() + it->length());
    const size_t close = text.find(')', first);
    calls.push_back(Words(text.substr(first, close - first)));
  }
  return calls;
}

void CheckLinks(const fs::path& root, const LayerTable& table, std::vector<std::string>& out) {
  std::map<std::string, const LayerRule*> byTarget;
  for (const LayerRule& rule : table.rules) {
    for (const std::string& t : rule.targets) byTarget[t] = &rule;
  }
  static const std::set<std::string> kKeywords{"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC",
                                               "LINK_PRIVATE"};
  for (const LayerRule& rule : table.rules) {
    const fs::path lists = root / rule.folder / "CMakeLists.txt";
    if (!fs::exists(lists)) continue;
    const std::string text = WithoutComments(ReadWhole(lists));
    const std::string where = rule.folder + "/CMakeLists.txt: ";
    for (const auto& call : Calls(text, "add_library")) {
      if (call.size() < 2 || call[1] == "ALIAS") continue;
      // A folder may make the library of a folder under it (engine/ makes engine/testing's).
      const auto made = byTarget.find(call[0]);
      const bool listed = made != byTarget.end() &&
                          (made->second == &rule || IsUnder(made->second->folder, rule.folder));
      if (!listed) {
        out.push_back(where + "the library " + call[0] + " is not in the table's line of " +
                      rule.folder);
      }
    }
    for (const auto& call : Calls(text, "target_link_libraries")) {
      if (call.empty()) continue;
      // A target of a deeper folder made here answers to that folder's line.
      const auto self = byTarget.find(call[0]);
      const LayerRule& user = self != byTarget.end() ? *self->second : rule;
      for (size_t i = 1; i < call.size(); ++i) {
        const std::string& item = call[i];
        if (kKeywords.count(item) || item.rfind("$", 0) == 0) continue;
        if (item.rfind("Qt6::", 0) == 0) {
          if (!user.qt) out.push_back(where + user.folder + " may not use Qt (" + item + ")");
          continue;
        }
        std::string target = item;
        if (target.rfind("quorvel::", 0) == 0) target = "quorvel_" + target.substr(9);
        if (target.rfind("quorvel_", 0) != 0) continue;  // a library from outside the tree
        const auto used = byTarget.find(target);
        if (used == byTarget.end()) {
          if (target.rfind("quorvel_opencv_", 0) == 0) continue;  // OpenCV's modules
          out.push_back(where + item + " is no target of the table");
          continue;
        }
        const LayerRule& owner = *used->second;
        if (&owner != &user && !Contains(user.mayUse, owner.folder)) {
          out.push_back(where + user.folder + " may not use " + owner.folder + " (" + item + ")");
        }
      }
    }
  }
}

// Every folder whose CMakeLists.txt makes a library or a program has a line of its own.
void CheckCoverage(const fs::path& root, const LayerTable& table, std::vector<std::string>& out) {
  static const std::regex kMakes(R"(\b(add_library|add_executable|qt_add_executable)\s*\()");
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name.rfind(".", 0) == 0)) {
      it.disable_recursion_pending();
      continue;
    }
    if (name != "CMakeLists.txt") continue;
    const std::string folder = fs::relative(it->path().parent_path(), root).generic_string();
    if (folder == "." || IsFree(table, folder) || Contains(table.free, folder)) continue;
    if (!std::regex_search(WithoutComments(ReadWhole(it->path())), kMakes)) continue;
    const bool listed = std::any_of(table.rules.begin(), table.rules.end(),
                                    [&](const LayerRule& r) { return r.folder == folder; });
    if (!listed) out.push_back(folder + "/CMakeLists.txt: the folder has no line in the table");
  }
}

}  // namespace

LayerTable ReadLayerTable(std::istream& in) {
  LayerTable table;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const std::string where = "layer table line " + std::to_string(number) + ": ";
    if (line.rfind("free:", 0) == 0) {
      for (const std::string& f : Words(line.substr(5))) table.free.push_back(f);
      continue;
    }
    const std::vector<std::string> fields = Split(line, '|');
    if (fields.size() != 4 || fields[0].empty() || (fields[3] != "qt" && fields[3] != "no-qt")) {
      table.errors.push_back(where + "not \"folder | targets | may use | qt or no-qt\"");
      continue;
    }
    LayerRule rule{fields[0], Words(fields[1]), Words(fields[2]), fields[3] == "qt"};
    // The order of the lines is the order of the layers: every arrow points to a line above.
    for (const std::string& used : rule.mayUse) {
      const bool above = std::any_of(table.rules.begin(), table.rules.end(),
                                     [&](const LayerRule& r) { return r.folder == used; });
      if (!above) table.errors.push_back(where + rule.folder + " uses " + used + ", not above it");
    }
    table.rules.push_back(std::move(rule));
  }
  return table;
}

std::vector<std::string> CheckLayers(const fs::path& root, const LayerTable& table) {
  std::vector<std::string> breaches = table.errors;
  CheckIncludes(root, table, breaches);
  CheckLinks(root, table, breaches);
  CheckCoverage(root, table, breaches);
  return breaches;
}

}  // namespace quorvel::layers
