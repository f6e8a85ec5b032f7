// The class roster: student numbers with names and classes, imported from a CSV file that a
// spreadsheet program saved, so that graded sheets show names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "results/book.h"

namespace quorvel::results {

struct RosterEntry {
  std::string number;
  std::string name;
  std::string className;
  int64_t line = 0;  // 1-based line of the CSV file it came from (0 when read from the book)
  // The version of the exam the student gets ("A", "B", ...), from the file's optional form
  // column; the sheet maker fills it in. Not kept in the book.
  std::string form = {};
};

// What is wrong with a line of a roster file; the window words it in its language from this and
// the error's values, the command line shows the English message.
enum class RosterProblem {
  kNotUtf8,         // the file is not UTF-8 text
  kUnclosedQuote,   // a quoted field is not closed on its line
  kTextAfterQuote,  // text follows a closing quote
  kQuoteInField,    // a quote inside an unquoted field
  kNoHeader,        // the first line is not the header
  kTooManyFields,   // more fields than the header names
  kNoNumber,        // the student number is empty
  kQuestionMark,    // the student number holds a '?'
  kNoName,          // the name is empty
  kNumberTwice,     // the student number was given on an earlier line
  kEmptyFile,       // no header at all
};

struct RosterError {
  int64_t line = 0;     // 1-based
  std::string message;  // in English
  RosterProblem problem = RosterProblem::kNoHeader;
  std::string number;  // the student number concerned (kQuestionMark, kNoName, kNumberTwice)
  int64_t value = 0;   // kNumberTwice: the line it was first given on; kTooManyFields: fields found
  int columns = 0;     // kTooManyFields: the fields of the header (2 to 4)
  std::string header;  // kTooManyFields: the header's columns as named, e.g. "id,name,form"
};

// The English message of an error, from its problem and values.
std::string RosterProblemText(const RosterError& error);

struct RosterParse {
  bool ok = false;
  std::vector<RosterEntry> entries;
  std::vector<RosterError> errors;  // at most kMaxRosterErrors, in line order
};

inline constexpr size_t kMaxRosterErrors = 20;

// Reads a roster CSV: UTF-8 with or without a byte order mark, lines ending in LF, CR LF or CR,
// comma-separated fields that may be quoted ("..." with "" for a quote). The first line that is
// not blank is the header "id,name" or "id,name,class" (any case; 学号,姓名,班级 too), optionally
// followed by a "form" column (卷型); every
// further line one student. Spaces around fields are dropped; blank lines and lines of empty
// fields are skipped. Errors name the line: a missing number or name, a number given twice, a
// number with '?', a wrong number of fields, an unclosed quote, text that is not UTF-8.
RosterParse ParseRoster(std::string_view text);

// The errors as lines "FILE:LINE: message", one per line.
std::string RosterErrorText(const std::string& file, const std::vector<RosterError>& errors);

struct RosterImport {
  int added = 0;
  int updated = 0;    // a known number with another name or class
  int unchanged = 0;  // a known number with the same name and class
};

// Puts the entries into the book's roster in one transaction: new numbers are added, known ones
// take the new name and class; numbers that are not in the entries stay as they are.
bool ImportRoster(Book& book, const std::vector<RosterEntry>& entries, RosterImport& result,
                  std::string* error);

// What stopped an import: the file (unreadable or with bad lines) or the book.
enum class RosterFailure { kNone, kBadFile, kBook };

// Reads the file, parses it and imports it. Returns false when nothing was imported; error then
// holds every bad line's problem ("FILE:LINE: ..."), or the book's.
bool ImportRosterFile(Book& book, const std::string& path, RosterImport& result,
                      RosterFailure& failure, std::string* error);

// The whole roster, by number.
bool ListRoster(Book& book, std::vector<RosterEntry>& entries, std::string* error);

}  // namespace quorvel::results
