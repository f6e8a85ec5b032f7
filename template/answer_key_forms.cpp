#include "template/answer_key_forms.h"

#include <algorithm>
#include <charconv>

#include "template/answer_letters.h"

namespace quorvel {

namespace {

constexpr std::string_view kMapWord = "map";
constexpr std::string_view kOptionsWord = "options";
constexpr std::string_view kFormWord = "form";
constexpr int kAlphabetLetters = 26;

bool SameWord(std::string_view item, std::string_view word) {
  return item.size() == word.size() &&
         std::equal(item.begin(), item.end(), word.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// A question number as the file writes it: 1-based decimal digits. Returns it 0-based, or -1.
int QuestionIndex(std::string_view item) {
  int value = 0;
  const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
  if (ec != std::errc() || end != item.data() + item.size() || value < 1 || item[0] == '+') {
    return -1;
  }
  return value - 1;
}

std::string Trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

// A forms problem with its values, for the reader to finish (line, English text).
KeyFileError Problem(FormsProblem what) {
  KeyFileError e;
  e.problem = KeyFileProblem::kForms;
  e.forms = what;
  return e;
}

// "[form B]" into form: false with the problem for a header written another way.
bool ParseHeader(std::string_view line, int& form, KeyFileError& why) {
  const std::string text = Trimmed(line);
  const std::vector<std::string_view> items =
      text.size() >= 2 && text.back() == ']'
          ? KeyLineItems(std::string_view(text).substr(1, text.size() - 2))
          : std::vector<std::string_view>();
  form = items.size() == 2 && SameWord(items[0], kFormWord) && items[1].size() == 1
             ? KeyFormOf(items[1][0])
             : -1;
  if (form >= 0) return true;
  why = Problem(FormsProblem::kBadHeader);
  why.letter = KeyFormLetter(kMaxKeyForms - 1);
  return false;
}

bool ParseMapItems(const std::vector<std::string_view>& items, FormKey& key, KeyFileError& why) {
  for (size_t i = 1; i < items.size(); ++i) {
    const int question = QuestionIndex(items[i]);
    if (question < 0) {
      why = Problem(FormsProblem::kMapNotQuestion);
      why.item = std::string(items[i]);
      return false;
    }
    key.questionMap.push_back(question);
  }
  return true;
}

bool ParseOptionsItems(const std::vector<std::string_view>& items, int64_t line, FormKey& key,
                       KeyFileError& why) {
  if (items.size() != 3) {
    why = Problem(FormsProblem::kOptionsLine);
    return false;
  }
  OptionOrder order{QuestionIndex(items[1]), "", line};
  if (order.question < 0) {
    why = Problem(FormsProblem::kOptionsNotQuestion);
    why.item = std::string(items[1]);
    return false;
  }
  for (const char c : items[2]) {
    const int option = LetterOption(c, LetterCase::kEither);
    order.letters += option >= 0 ? OptionLetter(option) : '?';
  }
  const int n = static_cast<int>(items[2].size());
  if (n < 2 || !IsOptionOrder(order.letters)) {
    why = Problem(FormsProblem::kOptionsLetters);
    why.item = std::string(items[2]);
    why.letter = OptionLetter(std::clamp(n, 2, kAlphabetLetters) - 1);
    return false;
  }
  for (const OptionOrder& o : key.optionOrders) {
    if (o.question == order.question) {
      why = Problem(FormsProblem::kOptionsTwice);
      why.question = order.question + 1;
      why.otherLine = o.line;
      return false;
    }
  }
  key.optionOrders.push_back(std::move(order));
  return true;
}

// The checks that need the whole file: false with the problem and its line.
bool CheckForms(const ExamKeys& keys, const std::vector<int64_t>& mapLines, KeyFileError& error) {
  const FormKey& a = keys.forms[0];
  const size_t n = a.entries.size();
  // The problem `what` on `line` about form k, with form A's question count.
  auto fail = [&](FormsProblem what, int64_t line, const FormKey& k) {
    error = Problem(what);
    error.line = line;
    error.letter = KeyFormLetter(k.form);
    error.questions = static_cast<int64_t>(n);
    return false;
  };
  for (size_t f = 1; f < keys.forms.size(); ++f) {
    const FormKey& k = keys.forms[f];
    if (n == 0) return fail(FormsProblem::kFormAEmpty, k.line, k);
    if (!k.entries.empty() && k.entries.size() != n) {
      fail(FormsProblem::kLineCountOfForm, k.line, k);
      error.count = static_cast<int64_t>(k.entries.size());
      return false;
    }
    if (!k.questionMap.empty()) {
      if (k.questionMap.size() != n) {
        fail(FormsProblem::kMapCount, mapLines[f], k);
        error.count = static_cast<int64_t>(k.questionMap.size());
        return false;
      }
      std::vector<bool> named(n, false);
      for (const int q : k.questionMap) {
        if (q >= static_cast<int>(n) || named[q]) {
          fail(q >= static_cast<int>(n) ? FormsProblem::kMapBeyond : FormsProblem::kMapTwice,
               mapLines[f], k);
          error.question = q + 1;
          return false;
        }
        named[q] = true;
      }
    }
    for (const OptionOrder& o : k.optionOrders) {
      if (o.question >= static_cast<int>(n)) {
        fail(FormsProblem::kOptionsBeyond, o.line, k);
        error.question = o.question + 1;
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::string FormsProblemText(const KeyFileError& e) {
  const std::string form = std::string("form ") + e.letter;
  const std::string n = std::to_string(e.questions);
  const std::string q = std::to_string(e.question);
  switch (e.forms) {
    case FormsProblem::kNone:
      break;
    case FormsProblem::kBadHeader:
      return "a form header is written as \"[form B]\", with one of the letters A to " +
             std::string(1, e.letter);
    case FormsProblem::kFormATwice:
      return "form A is given twice: the lines before the first header are form A";
    case FormsProblem::kFormANotFirst:
      return "form A comes first, before the other forms";
    case FormsProblem::kFormTwice:
      return form + " is given twice";
    case FormsProblem::kOrderUnderFormA:
      return "form A is the order the other forms are given in; a map or options line belongs "
             "under the header of another form, such as \"[form B]\"";
    case FormsProblem::kMapNotQuestion:
      return "'" + e.item + "' in the map is not a question number (1, 2, ...)";
    case FormsProblem::kOptionsLine:
      return "an options line is \"options QUESTION LETTERS\", as in \"options 3 BADC\"";
    case FormsProblem::kOptionsNotQuestion:
      return "'" + e.item + "' is not a question number (1, 2, ...)";
    case FormsProblem::kOptionsLetters:
      return "the options '" + e.item + "' are not the letters A to " + std::string(1, e.letter) +
             " each once, in the order this form prints form A's options";
    case FormsProblem::kOptionsTwice:
      return "question " + q + " already has its options given on line " +
             std::to_string(e.otherLine);
    case FormsProblem::kFormAEmpty:
      return "form A has no key lines; the other forms are given relative to it";
    case FormsProblem::kLineCountOfForm:
      return form + " has " + std::to_string(e.count) + " key line(s) but form A has " + n +
             "; every form has as many questions";
    case FormsProblem::kMapCount:
      return "the map of " + form + " names " + std::to_string(e.count) +
             " question(s) but form A has " + n;
    case FormsProblem::kMapBeyond:
      return "the map of " + form + " names question " + q + " but form A has " + n;
    case FormsProblem::kMapTwice:
      return "the map of " + form + " names question " + q +
             " twice; it lists each question of form A once";
    case FormsProblem::kOptionsBeyond:
      return "question " + q + " is not one of the " + n + " questions of " + form;
  }
  return e.text;
}

char KeyFormLetter(int form) {
  return form >= 0 && form < kMaxKeyForms ? static_cast<char>('A' + form) : '?';
}

int KeyFormOf(char letter) {
  const int form = LetterOption(letter, LetterCase::kEither);
  return form >= 0 && form < kMaxKeyForms ? form : -1;
}

bool ParseExamKeys(std::string_view text, ExamKeys& keys, LineError* error) {
  KeyFileError problem;
  if (ParseExamKeys(text, keys, problem)) return true;
  if (error) *error = LineError{problem.line, 0, KeyFileProblemText(problem)};
  return false;
}

bool ParseExamKeys(std::string_view text, ExamKeys& keys, KeyFileError& error) {
  ExamKeys read;
  read.forms.push_back(FormKey{});
  std::vector<int64_t> mapLines(1, 0);
  bool formALines = false;  // lines before the first header
  auto fail = [&](int64_t line, KeyFileError why) {
    error = std::move(why);
    error.line = line;
    error.text = FormsProblemText(error);
    return false;
  };
  auto failWith = [&](int64_t line, FormsProblem what, int form = 0) {
    KeyFileError why = Problem(what);
    why.letter = KeyFormLetter(form);
    return fail(line, std::move(why));
  };
  for (const KeyFileLine& line : KeyFileLines(text)) {
    FormKey& current = read.forms.back();
    const std::vector<std::string_view> items = KeyLineItems(line.text);
    KeyFileError why;
    if (items[0].front() == '[') {
      int form = 0;
      if (!ParseHeader(line.text, form, why)) return fail(line.number, why);
      const int known = FindFormKey(read, form);
      if (form == 0 && read.forms.size() == 1 && !formALines && read.forms[0].line == 0) {
        read.forms[0].line = line.number;
        continue;
      }
      if (form == 0 && read.forms.size() == 1) {
        return failWith(line.number, FormsProblem::kFormATwice);
      }
      if (form == 0) return failWith(line.number, FormsProblem::kFormANotFirst);
      if (known >= 0) return failWith(line.number, FormsProblem::kFormTwice, form);
      read.forms.push_back(FormKey{form, {}, {}, {}, line.number});
      mapLines.push_back(0);
      continue;
    }
    formALines = formALines || read.forms.size() == 1;
    const bool isMap = SameWord(items[0], kMapWord);
    if ((isMap || SameWord(items[0], kOptionsWord)) && current.form == 0) {
      return failWith(line.number, FormsProblem::kOrderUnderFormA);
    }
    if (isMap) {
      if (mapLines.back() == 0) mapLines.back() = line.number;
      if (!ParseMapItems(items, current, why)) return fail(line.number, why);
      continue;
    }
    if (SameWord(items[0], kOptionsWord)) {
      if (!ParseOptionsItems(items, line.number, current, why)) return fail(line.number, why);
      continue;
    }
    AnswerKeyEntry entry;
    entry.line = line.number;
    if (!ParseAnswerKeyLine(line.text, entry, error)) {
      error.line = line.number;
      return false;
    }
    current.entries.push_back(entry);
  }
  KeyFileError bad;
  if (!CheckForms(read, mapLines, bad)) return fail(bad.line, std::move(bad));
  keys = std::move(read);
  return true;
}

bool ReadExamKeysFile(const std::string& path, ExamKeys& keys, KeyFileError& error) {
  std::string text;
  return ReadKeyFileText(path, text, error) && ParseExamKeys(text, keys, error);
}

bool ReadExamKeysFile(const std::string& path, ExamKeys& keys, std::string* error) {
  KeyFileError problem;
  if (ReadExamKeysFile(path, keys, problem)) return true;
  if (error) *error = FormatLineError(path, {problem.line, 0, KeyFileProblemText(problem)});
  return false;
}

std::string ExamKeysFileText(const ExamKeys& keys) {
  std::string text =
      AnswerKeyFileText(keys.forms.empty() ? std::vector<AnswerKeyEntry>() : keys.forms[0].entries);
  for (size_t f = 1; f < keys.forms.size(); ++f) {
    const FormKey& k = keys.forms[f];
    text += std::string("\n[form ") + KeyFormLetter(k.form) + "]\n";
    if (!k.questionMap.empty()) {
      text += kMapWord;
      for (const int q : k.questionMap) text += " " + std::to_string(q + 1);
      text += "\n";
    }
    for (const OptionOrder& o : k.optionOrders) {
      text +=
          std::string(kOptionsWord) + " " + std::to_string(o.question + 1) + " " + o.letters + "\n";
    }
    for (const AnswerKeyEntry& e : k.entries) text += AnswerKeyLineText(e) + "\n";
  }
  return text;
}

int FindFormKey(const ExamKeys& keys, int form) {
  for (size_t f = 0; f < keys.forms.size(); ++f) {
    if (keys.forms[f].form == form) return static_cast<int>(f);
  }
  return -1;
}

int BaseQuestion(const FormKey& key, int question) {
  return question >= 0 && static_cast<size_t>(question) < key.questionMap.size()
             ? key.questionMap[question]
             : question;
}

std::string_view OptionLettersOf(const FormKey& key, int question) {
  for (const OptionOrder& o : key.optionOrders) {
    if (o.question == question) return o.letters;
  }
  return {};
}

bool IsOptionOrder(std::string_view letters) {
  const size_t n = letters.size();
  if (n == 0) return true;
  if (n < 2 || n > static_cast<size_t>(kAlphabetLetters)) return false;
  uint32_t seen = 0;
  for (const char c : letters) {
    const int option = LetterOption(c, LetterCase::kCapitalOnly);
    if (option < 0 || static_cast<size_t>(option) >= n) return false;
    seen |= 1u << option;
  }
  return seen == (1u << n) - 1u;
}

int32_t MaskOnFormA(int32_t mask, std::string_view letters) {
  const uint32_t bits = static_cast<uint32_t>(mask);
  uint32_t out = letters.size() >= 32 ? 0u : bits & ~((1u << letters.size()) - 1u);
  for (size_t k = 0; k < letters.size(); ++k) {
    if (bits & (1u << k)) out |= 1u << (letters[k] - 'A');
  }
  return static_cast<int32_t>(out);
}

int32_t MaskFromFormA(int32_t mask, std::string_view letters) {
  const uint32_t bits = static_cast<uint32_t>(mask);
  uint32_t out = letters.size() >= 32 ? 0u : bits & ~((1u << letters.size()) - 1u);
  for (size_t k = 0; k < letters.size(); ++k) {
    if (bits & (1u << (letters[k] - 'A'))) out |= 1u << k;
  }
  return static_cast<int32_t>(out);
}

std::vector<AnswerKeyEntry> FormEntries(const ExamKeys& keys, size_t f) {
  if (f >= keys.forms.size()) return {};
  const FormKey& k = keys.forms[f];
  if (!k.entries.empty() || f == 0) return k.entries;
  const std::vector<AnswerKeyEntry>& a = keys.forms[0].entries;
  std::vector<AnswerKeyEntry> entries;
  entries.reserve(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const int q = static_cast<int>(i);
    AnswerKeyEntry e = a[BaseQuestion(k, q)];
    e.keyMask = MaskFromFormA(e.keyMask, OptionLettersOf(k, q));
    entries.push_back(e);
  }
  return entries;
}

bool FormQuestionLists(const ExamKeys& keys, const QuestionList& questions,
                       std::vector<QuestionList>& lists, std::string* error) {
  std::vector<QuestionList> made;
  for (size_t f = 0; f < keys.forms.size(); ++f) {
    const int form = keys.forms[f].form;
    if (made.size() <= static_cast<size_t>(form)) made.resize(form + 1);
    made[form] = questions;
    std::string why;
    if (!ApplyAnswerKey(FormEntries(keys, f), made[form], &why)) {
      if (error) *error = std::string("form ") + KeyFormLetter(form) + ": " + why;
      return false;
    }
  }
  lists = std::move(made);
  return true;
}

}  // namespace quorvel
