#include "results/score_table.h"

#include <algorithm>
#include <charconv>
#include <map>

#include <SQLiteCpp/Statement.h>

#include "results/internal/book_impl.h"
#include "results/internal/keys.h"
#include "results/roster.h"
#include "results/sheets.h"

namespace quorvel::results {

namespace {

constexpr int kPointDecimals = 2;

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Known numbers first, digits-only ones in numeric order; the rest keep their order.
bool NumberBefore(const ScoreRow& a, const ScoreRow& b) {
  const bool ka = IsKnownNumber(a.number);
  const bool kb = IsKnownNumber(b.number);
  if (ka != kb) return ka;
  if (!ka) return false;
  if (AllDigits(a.number) && AllDigits(b.number) && a.number.size() != b.number.size()) {
    return a.number.size() < b.number.size();
  }
  return a.number < b.number;
}

}  // namespace

bool LoadScoreTable(Book& book, const Exam& exam, ScoreTable& table, std::string* error) {
  table = ScoreTable{};
  table.exam = exam;
  std::vector<SheetRecord> sheets;
  if (!ListSheets(book, exam.id, Pictures::kWithout, sheets, error)) return false;
  std::vector<RosterEntry> roster;
  if (!ListRoster(book, roster, error)) return false;
  std::map<std::string, const RosterEntry*> byNumber;
  for (const RosterEntry& e : roster) byNumber[e.number] = &e;

  return internal::Guarded(book, {BookTask::kReadingExamKeys}, error, [&](SQLite::Database& db) {
    internal::LatestKeyIn(db, exam.id, table.key);
    table.formKeys = internal::LatestKeysIn(db, exam.id);
    std::map<int, int64_t> latestOfForm;
    for (const ExamKey& k : table.formKeys) latestOfForm[k.form] = k.id;
    for (const KeyQuestion& q : table.key.questions) {
      if (q.keyMask != 0) table.maxScore += q.fullPoints;  // no points without a key
    }
    const size_t questions = table.key.questions.size();
    std::map<int64_t, ExamKey> keys;
    for (const size_t i : CountedSheets(sheets)) {
      const SheetRecord& s = sheets[i];
      auto it = keys.find(s.keyId);
      if (it == keys.end()) {
        ExamKey k;
        if (!internal::ReadKeyIn(db, s.keyId, k)) {
          throw internal::DamagedBook("the answer key of sheet " + std::to_string(s.id) +
                                      " is missing");
        }
        it = keys.emplace(s.keyId, std::move(k)).first;
      }
      const ExamKey& key = it->second;
      ScoreRow row;
      row.sheetId = s.id;
      row.keyId = s.keyId;
      row.number = s.studentNumber;
      row.name = s.studentName;
      if (const auto r = byNumber.find(s.studentNumber);
          IsKnownNumber(s.studentNumber) && r != byNumber.end()) {
        row.name = r->second->name;
        row.className = r->second->className;
      }
      row.score = s.score;
      row.form = s.form;
      row.marked.assign(questions, 0);
      row.points.assign(questions, 0.0f);
      row.right.assign(questions, 0);
      for (size_t q = 0; q < s.answers.size() && q < key.questions.size(); ++q) {
        const size_t base = static_cast<size_t>(BaseQuestionOf(key, q));
        if (base >= questions) continue;
        const AnswerRecord& a = s.answers[q];
        const int32_t keyMask = key.questions[q].keyMask;
        row.marked[base] = MarksOnFormA(key, q, a.markedMask);
        row.points[base] = a.points;
        row.right[base] = keyMask != 0 && a.markedMask == keyMask ? 1 : 0;
      }
      if (s.keyId != latestOfForm[key.form]) ++table.olderKeyRows;
      table.rows.push_back(std::move(row));
    }
    std::stable_sort(table.rows.begin(), table.rows.end(), NumberBefore);
    return true;
  });
}

namespace {

ItemInput ItemInputOfRows(const ScoreTable& table, int form) {
  ItemInput in;
  for (const KeyQuestion& q : table.key.questions) {
    in.optionCounts.push_back(q.optionCount);
    in.keyed.push_back(q.keyMask != 0 ? 1 : 0);
  }
  for (const ScoreRow& row : table.rows) {
    if (form == kNoForm || KeyFormFor(row.form) == form) {
      in.responses.push_back({row.score, row.marked, row.right});
    }
  }
  return in;
}

}  // namespace

ItemInput ItemInputOf(const ScoreTable& table) {
  return ItemInputOfRows(table, kNoForm);
}

ItemInput ItemInputOf(const ScoreTable& table, int form) {
  return ItemInputOfRows(table, KeyFormFor(form));
}

const ExamKey* FormKeyOf(const ScoreTable& table, int form) {
  for (const ExamKey& k : table.formKeys) {
    if (k.form == KeyFormFor(form)) return &k;
  }
  return nullptr;
}

std::vector<SheetQuestion> OnOwnForm(const ScoreTable& table, const ScoreRow& row) {
  const ExamKey* key = FormKeyOf(table, row.form);
  std::vector<SheetQuestion> questions;
  for (size_t q = 0; q < row.marked.size(); ++q) {
    const size_t base = key ? static_cast<size_t>(BaseQuestionOf(*key, q)) : q;
    if (base >= row.marked.size()) continue;
    const KeyQuestion* k = key && q < key->questions.size() ? &key->questions[q] : nullptr;
    questions.push_back({k ? MaskFromFormA(row.marked[base], k->optionOrder) : row.marked[base],
                         k ? k->keyMask : 0, row.points[base], row.right[base] != 0});
  }
  return questions;
}

bool HasForms(const ScoreTable& table) {
  return table.formKeys.size() > 1 ||
         std::any_of(table.rows.begin(), table.rows.end(),
                     [](const ScoreRow& r) { return r.form != kNoForm; });
}

std::string FormText(int form) {
  return form == kNoForm ? std::string() : std::string(1, KeyFormLetter(form));
}

std::string FormatGradebookPoints(double points) {
  char text[64];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, points, std::chars_format::fixed, kPointDecimals);
  if (ec != std::errc()) return "?";
  std::string s(text, end);
  if (s.size() >= 4 && s[s.size() - 3] == '.' && s.back() == '0') s.pop_back();
  if (s == "-0.0") s = "0.0";
  return s;
}

}  // namespace quorvel::results
