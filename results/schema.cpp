#include "results/schema.h"

namespace quorvel::results {

namespace {

// Version 1: exams with their answer keys as graded, sheets with their answers and picture, and
// the roster.
constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE exam (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  template_file TEXT NOT NULL,
  template_hash TEXT NOT NULL,
  created TEXT NOT NULL
) STRICT;
CREATE TABLE exam_key (
  id INTEGER PRIMARY KEY,
  exam_id INTEGER NOT NULL REFERENCES exam(id),
  created TEXT NOT NULL
) STRICT;
CREATE TABLE exam_key_question (
  key_id INTEGER NOT NULL REFERENCES exam_key(id),
  question INTEGER NOT NULL,
  key_mask INTEGER NOT NULL,
  full_points REAL NOT NULL,
  partial_points REAL NOT NULL,
  wrong_points REAL NOT NULL,
  option_count INTEGER NOT NULL,
  PRIMARY KEY (key_id, question)
) STRICT, WITHOUT ROWID;
CREATE TABLE sheet (
  id INTEGER PRIMARY KEY,
  exam_id INTEGER NOT NULL REFERENCES exam(id),
  key_id INTEGER NOT NULL REFERENCES exam_key(id),
  graded_at TEXT NOT NULL,
  source TEXT NOT NULL,
  student_number TEXT NOT NULL,
  student_name TEXT NOT NULL,
  score REAL NOT NULL,
  picture BLOB
) STRICT;
CREATE INDEX sheet_by_exam ON sheet (exam_id, student_number);
CREATE TABLE sheet_answer (
  sheet_id INTEGER NOT NULL REFERENCES sheet(id),
  question INTEGER NOT NULL,
  marked_mask INTEGER NOT NULL,
  points REAL NOT NULL,
  uncertain INTEGER NOT NULL,
  PRIMARY KEY (sheet_id, question)
) STRICT, WITHOUT ROWID;
CREATE TABLE roster (
  number TEXT PRIMARY KEY,
  name TEXT NOT NULL
) STRICT;
)sql";

// Version 2: the teacher's review of a sheet (confirmed, or corrected with what was read
// before), corrections and re-gradings as new records that point at the record they replace
// and share its picture (pictures move to a table of their own), and the roster's class.
constexpr std::string_view kVersion2 = R"sql(
CREATE TABLE picture (
  id INTEGER PRIMARY KEY,
  png BLOB NOT NULL
) STRICT;
INSERT INTO picture (id, png) SELECT id, picture FROM sheet WHERE picture IS NOT NULL;
ALTER TABLE sheet ADD COLUMN picture_id INTEGER REFERENCES picture(id);
UPDATE sheet SET picture_id = id WHERE picture IS NOT NULL;
ALTER TABLE sheet DROP COLUMN picture;
ALTER TABLE sheet ADD COLUMN review INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sheet ADD COLUMN number_read TEXT NOT NULL DEFAULT '';
UPDATE sheet SET number_read = student_number;
ALTER TABLE sheet ADD COLUMN replaces INTEGER REFERENCES sheet(id);
CREATE INDEX sheet_by_replaced ON sheet (replaces);
ALTER TABLE sheet_answer ADD COLUMN read_mask INTEGER NOT NULL DEFAULT 0;
UPDATE sheet_answer SET read_mask = marked_mask;
ALTER TABLE roster ADD COLUMN class TEXT NOT NULL DEFAULT '';
)sql";

// Version 3: sheets that wait for the teacher's look, kept until they are recorded or dropped
// (their reading per question with the question's box on the picture, why they wait, and the
// record they would double or replace, which may be removed meanwhile), and sheets found by
// their source (a picture file is graded again as the same sheet).
constexpr std::string_view kVersion3 = R"sql(
CREATE TABLE pending_sheet (
  id INTEGER PRIMARY KEY,
  exam_id INTEGER NOT NULL REFERENCES exam(id),
  key_id INTEGER NOT NULL REFERENCES exam_key(id),
  student_number TEXT NOT NULL,
  source TEXT NOT NULL,
  reason INTEGER NOT NULL,
  other_sheet_id INTEGER,
  picture BLOB,
  created TEXT NOT NULL
) STRICT;
CREATE INDEX pending_by_exam ON pending_sheet (exam_id, student_number);
CREATE TABLE pending_answer (
  pending_id INTEGER NOT NULL REFERENCES pending_sheet(id),
  question INTEGER NOT NULL,
  read_mask INTEGER NOT NULL,
  uncertain INTEGER NOT NULL,
  box_x INTEGER,
  box_y INTEGER,
  box_width INTEGER,
  box_height INTEGER,
  PRIMARY KEY (pending_id, question)
) STRICT, WITHOUT ROWID;
CREATE INDEX sheet_by_source ON sheet (exam_id, source);
)sql";

// Version 4: exams handed out in several forms. A key belongs to one form (0 "A", the form of every
// key before), and each of its questions names the question of form A it is (NULL: the same
// number) and the order of form A's options on this form ('' the same); a sheet keeps the form it
// was read as (NULL: its template has no form mark, graded with form A's key), and so does a
// waiting sheet.
constexpr std::string_view kVersion4 = R"sql(
ALTER TABLE exam_key ADD COLUMN form INTEGER NOT NULL DEFAULT 0;
CREATE INDEX exam_key_by_form ON exam_key (exam_id, form);
ALTER TABLE exam_key_question ADD COLUMN base_question INTEGER;
ALTER TABLE exam_key_question ADD COLUMN option_order TEXT NOT NULL DEFAULT '';
ALTER TABLE sheet ADD COLUMN form INTEGER;
ALTER TABLE pending_sheet ADD COLUMN form INTEGER;
)sql";

}  // namespace

const std::vector<std::string_view>& SchemaSteps() {
  static const std::vector<std::string_view> steps = {kVersion1, kVersion2, kVersion3, kVersion4};
  static_assert(kBookVersion == 4, "add the new version's step above");
  return steps;
}

}  // namespace quorvel::results
