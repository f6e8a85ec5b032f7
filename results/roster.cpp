#include "results/roster.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "results/internal/book_impl.h"

namespace quorvel::results {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The header names of the columns, English and Chinese.
struct Column {
  std::string_view english;
  std::string_view chinese;
};
constexpr Column kIdColumn{"id", "学号"};
constexpr Column kNameColumn{"name", "姓名"};
constexpr Column kClassColumn{"class", "班级"};
constexpr Column kFormColumn{"form", "卷型"};

// Length of the UTF-8 sequence at s[i], 0 when it is not a well-formed one.
size_t Utf8Length(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t min;
  uint32_t code;
  if ((c & 0xE0) == 0xC0) {
    n = 2, min = 0x80, code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, min = 0x800, code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, code = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// The 1-based line of the first byte that is not part of well-formed UTF-8; 0 when all are.
int64_t FirstNonUtf8Line(std::string_view s) {
  int64_t line = 1;
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8Length(s, i);
    if (n == 0) return line;
    if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n'))) ++line;
    i += n;
  }
  return 0;
}

std::string Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return s;
}

bool IsColumn(const std::string& field, const Column& column) {
  const std::string f = Lower(field);
  return f == column.english || f == column.chinese;
}

// Splits one line into fields; false when a quoted field is not closed on the line or a quote
// stands inside an unquoted field.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields, RosterProblem& problem) {
  fields.clear();
  size_t i = 0;
  while (true) {
    std::string field;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i < line.size() && line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        field += line[i++];
      }
      if (!closed) {
        problem = RosterProblem::kUnclosedQuote;
        return false;
      }
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i < line.size() && line[i] != ',') {
        problem = RosterProblem::kTextAfterQuote;
        return false;
      }
      fields.push_back(field);
    } else {
      const size_t end = std::min(line.find(',', i), line.size());
      const std::string_view raw = line.substr(i, end - i);
      if (raw.find('"') != std::string_view::npos) {
        problem = RosterProblem::kQuoteInField;
        return false;
      }
      fields.push_back(Trim(raw));
      i = end;
    }
    if (i >= line.size()) return true;
    ++i;  // the comma
    if (i == line.size()) {
      fields.emplace_back();
      return true;
    }
  }
}

// The lines of the text without their ends (LF, CR LF or CR).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool AllEmpty(const std::vector<std::string>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); });
}

}  // namespace

RosterParse ParseRoster(std::string_view text) {
  RosterParse parse;
  auto fail = [&](int64_t line, RosterProblem problem, std::string number = {}, int64_t value = 0,
                  int columns = 0, std::string header = {}) {
    if (parse.errors.size() >= kMaxRosterErrors) return;
    RosterError e{line, {}, problem, std::move(number), value, columns, std::move(header)};
    e.message = RosterProblemText(e);
    parse.errors.push_back(std::move(e));
  };
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  if (const int64_t bad = FirstNonUtf8Line(text); bad != 0) {
    fail(bad, RosterProblem::kNotUtf8);
    return parse;
  }
  const std::vector<std::string_view> lines = Lines(text);
  size_t columns = 0;
  size_t classAt = 0;  // the field of the class and of the form; 0 when the file has none
  size_t formAt = 0;
  std::string header;                   // the header's columns as the messages name them
  std::map<std::string, int64_t> seen;  // number -> line
  std::vector<std::string> fields;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int64_t line = static_cast<int64_t>(i) + 1;
    RosterProblem problem = RosterProblem::kNoHeader;
    if (!SplitCsvLine(lines[i], fields, problem)) {
      fail(line, problem);
      if (columns == 0) return parse;
      continue;
    }
    if (AllEmpty(fields)) continue;
    while (fields.size() > 1 && fields.back().empty()) fields.pop_back();
    if (columns == 0) {
      size_t next = 2;
      if (fields.size() > next && IsColumn(fields[next], kClassColumn)) classAt = next++;
      if (fields.size() > next && IsColumn(fields[next], kFormColumn)) formAt = next++;
      const bool isHeader = fields.size() >= 2 && fields.size() == next &&
                            IsColumn(fields[0], kIdColumn) && IsColumn(fields[1], kNameColumn);
      if (!isHeader) {
        fail(line, RosterProblem::kNoHeader);
        return parse;
      }
      columns = fields.size();
      header = std::string("id,name") + (classAt ? ",class" : "") + (formAt ? ",form" : "");
      continue;
    }
    if (fields.size() > columns) {
      fail(line, RosterProblem::kTooManyFields, {}, static_cast<int64_t>(fields.size()),
           static_cast<int>(columns), header);
      continue;
    }
    fields.resize(columns);
    RosterEntry e{fields[0], fields[1], classAt ? fields[classAt] : "", line,
                  formAt ? fields[formAt] : ""};
    if (e.number.empty()) {
      fail(line, RosterProblem::kNoNumber);
    } else if (e.number.find('?') != std::string::npos) {
      fail(line, RosterProblem::kQuestionMark, e.number);
    } else if (e.name.empty()) {
      fail(line, RosterProblem::kNoName, e.number);
    } else if (const auto [it, added] = seen.emplace(e.number, line); !added) {
      fail(line, RosterProblem::kNumberTwice, e.number, it->second);
    } else {
      parse.entries.push_back(std::move(e));
    }
  }
  if (columns == 0) fail(1, RosterProblem::kEmptyFile);
  parse.ok = parse.errors.empty();
  return parse;
}

std::string RosterProblemText(const RosterError& e) {
  switch (e.problem) {
    case RosterProblem::kNotUtf8:
      return "the file is not UTF-8 text (a spreadsheet program may have saved it in GBK): save "
             "it again as \"CSV UTF-8\"";
    case RosterProblem::kUnclosedQuote:
      return "a quoted field is not closed on this line (a name may not run over lines)";
    case RosterProblem::kTextAfterQuote:
      return "text follows a closing quote; write a quote inside a quoted field as \"\"";
    case RosterProblem::kQuoteInField:
      return "a quote inside an unquoted field; put the whole field in quotes";
    case RosterProblem::kNoHeader:
      return "the first line must be the header id,name or id,name,class (a form column may "
             "follow)";
    case RosterProblem::kTooManyFields:
      return "expected " + std::to_string(e.columns) + " fields (" + e.header + "), found " +
             std::to_string(e.value);
    case RosterProblem::kNoNumber:
      return "the student number (id) is empty";
    case RosterProblem::kQuestionMark:
      return "the student number '" + e.number + "' holds a '?'";
    case RosterProblem::kNoName:
      return "the name of student " + e.number + " is empty";
    case RosterProblem::kNumberTwice:
      return "the student number " + e.number + " was given before, on line " +
             std::to_string(e.value);
    case RosterProblem::kEmptyFile:
      return "the file is empty; it needs the header id,name or id,name,class";
  }
  return "the line cannot be read";
}

std::string RosterErrorText(const std::string& file, const std::vector<RosterError>& errors) {
  std::string text;
  for (const RosterError& e : errors) {
    text += file + ":" + std::to_string(e.line) + ": " + e.message + "\n";
  }
  if (errors.size() >= kMaxRosterErrors) {
    text += file + ": (only the first " + std::to_string(kMaxRosterErrors) + " problems shown)\n";
  }
  return text;
}

bool ImportRoster(Book& book, const std::vector<RosterEntry>& entries, RosterImport& result,
                  std::string* error) {
  RosterImport counts;
  const bool ok =
      internal::Guarded(book, {BookTask::kImportingRoster}, error, [&](SQLite::Database& db) {
        SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement find(db, "SELECT name, class FROM roster WHERE number = ?");
        SQLite::Statement put(db,
                              "INSERT INTO roster (number, name, class) VALUES (?, ?, ?) "
                              "ON CONFLICT (number) DO UPDATE SET name = excluded.name, "
                              "class = excluded.class");
        for (const RosterEntry& e : entries) {
          find.bind(1, e.number);
          if (!find.executeStep()) {
            ++counts.added;
          } else if (find.getColumn(0).getString() != e.name ||
                     find.getColumn(1).getString() != e.className) {
            ++counts.updated;
          } else {
            ++counts.unchanged;
          }
          find.reset();
          put.bind(1, e.number);
          put.bind(2, e.name);
          put.bind(3, e.className);
          put.exec();
          put.reset();
        }
        t.commit();
        return true;
      });
  if (ok) result = counts;
  return ok;
}

bool ImportRosterFile(Book& book, const std::string& path, RosterImport& result,
                      RosterFailure& failure, std::string* error) {
  failure = RosterFailure::kBadFile;
  std::ifstream in(path, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  if (!in.is_open() || in.bad()) {
    internal::SetError(error, path + ": cannot read the roster file");
    return false;
  }
  const RosterParse parse = ParseRoster(text);
  if (!parse.ok) {
    internal::SetError(error, RosterErrorText(path, parse.errors));
    return false;
  }
  if (!ImportRoster(book, parse.entries, result, error)) {
    failure = RosterFailure::kBook;
    return false;
  }
  failure = RosterFailure::kNone;
  return true;
}

bool ListRoster(Book& book, std::vector<RosterEntry>& entries, std::string* error) {
  entries.clear();
  return internal::Guarded(book, {BookTask::kReadingRoster}, error, [&](SQLite::Database& db) {
    SQLite::Statement s(db, "SELECT number, name, class FROM roster ORDER BY number");
    while (s.executeStep()) {
      entries.push_back(
          {s.getColumn(0).getString(), s.getColumn(1).getString(), s.getColumn(2).getString(), 0});
    }
    return true;
  });
}

}  // namespace quorvel::results
