#include "sheet/sheet_layout.h"

#include <algorithm>
#include <cmath>

#include "template/answer_letters.h"
#include "template/template_file.h"
#include "template/template_writer.h"

namespace quorvel::sheet {

namespace {

// Header rows, in mm below the square's outer top edge.
constexpr double kTitleTop = 6.5;
constexpr double kTitleHeight = 7.0;
constexpr double kTitleSize = 5.0;
constexpr double kNameTop = 15.0;
constexpr double kNameHeight = 5.0;
constexpr double kNameSize = 3.2;
constexpr double kInstructionTop = 22.5;
constexpr double kInstructionHeight = 4.2;
constexpr double kInstructionSize = 2.7;
constexpr double kGridTop = 35.0;
constexpr double kNumberSize = 3.0;
constexpr double kLetterSize = 1.9;

// The student-number block, at the left of the answer grid; mm below the grid's top.
constexpr double kIdLabelHeight = 4.5;
constexpr double kIdLabelMinWidth = 30.0;  // room for the label at kNameSize
constexpr double kWriteBoxTop = 5.5;
constexpr double kWriteBoxHeight = 7.0;
constexpr double kWriteBoxGap = 1.0;  // between two boxes to write in
constexpr double kDigitBubblesTop = 15.0;
constexpr double kWrittenDigitSize = 4.5;  // a roster student's number in the boxes
// The orientation mark: a solid square in the top-right corner of the content, on the title's
// row; its window keeps this many straightened pixels clear of each of its edges.
constexpr double kOrientationMarkSize = 3.5;
constexpr double kOrientationWindowInset = 2.0;
constexpr const char* kIdLabel = "学号 Student No.";
// The form block: its label, and under it one row of bubbles A to D; below the number block with
// this gap, or at the grid's top without one.
constexpr const char* kFormLabel = "卷型 Form";
constexpr double kFormLabelMinWidth = 20.0;
constexpr double kFormBlockGap = 5.0;
constexpr double kFormBubblesTop = 5.5;

// The fields of the name row: a label and an underline to write on, in mm from the content's
// left edge. The number field is left out when the sheet has a number block.
struct NameField {
  const char* label;
  double at;  // label start
  double lineFrom;
  double lineTo;  // 0: to the content's right edge
};
constexpr NameField kNameField{"姓名 Name", 0.0, 21.0, 95.0};
constexpr NameField kClassField{"班级 Class", 105.0, 127.0, 165.0};
constexpr NameField kNumberField{"学号 No.", 175.0, 193.0, 0.0};

constexpr const char* kDefaultTitle = "答题卡 Answer Sheet";
constexpr const char* kFillInstruction =
    "请用铅笔或深色笔把所选答案的方框完全涂满。  Fill the box of every answer you choose "
    "completely with a pencil or a dark pen.";
constexpr const char* kWayUpInstruction =
    "平放在桌上, 此面朝上, 顶边朝向摄像头。  Lay the sheet flat on the desk, this side up, "
    "with its top edge toward the camera.";

double ScaleX(const SheetDesign& d) {
  return (kSheetPictureWidth - 1) / (d.squareWidth - 2.0 * d.readInsetX);
}
double ScaleY(const SheetDesign& d) {
  return (kSheetPictureHeight - 1) / (d.squareHeight - d.readInsetTop - d.readInsetBottom);
}

// The answer grid's steps are whole straightened pixels, the nearest to the design's steps in
// millimetres: boxes a whole number of pixels apart can all be printed where their windows,
// which lie on whole pixels, are centred.
int RowPitchPixels(const SheetDesign& d) {
  return std::max(1, static_cast<int>(std::lround(d.rowPitch * ScaleY(d))));
}
double RowPitchMm(const SheetDesign& d) {
  return RowPitchPixels(d) / ScaleY(d);
}
double BoxPitchMm(const SheetDesign& d) {
  return std::max(1L, std::lround((d.boxWidth + d.boxGap) * ScaleX(d))) / ScaleX(d);
}

double CellWidth(int optionCount, const SheetDesign& d) {
  return d.labelWidth + d.labelGap + (optionCount - 1) * BoxPitchMm(d) + d.boxWidth;
}

double ContentWidth(const SheetDesign& d) {
  return d.squareWidth - 2.0 * d.contentInset;
}

int MaxRows(const SheetDesign& d) {
  const double gridHeight = d.squareHeight - d.contentInset - kGridTop;
  if (gridHeight < d.boxHeight) return 0;
  return static_cast<int>(std::floor((gridHeight - d.boxHeight) / RowPitchMm(d))) + 1;
}

// Width of the student-number block: its digit columns, or its label when that is wider.
double NumberBlockWidth(int idDigits, const SheetDesign& d) {
  if (idDigits <= 0) return 0.0;
  return std::max(kIdLabelMinWidth, (idDigits - 1) * BoxPitchMm(d) + d.boxWidth);
}

// Width of the form block: its row of bubbles, or its label when that is wider.
double FormBlockWidth(int forms, const SheetDesign& d) {
  if (forms <= 0) return 0.0;
  return std::max(kFormLabelMinWidth, (forms - 1) * BoxPitchMm(d) + d.boxWidth);
}

// Where the answer grid starts, from the content's left edge, and how wide it is: right of the
// number and form blocks, which share a column, with a column gap between.
double QuestionAreaLeft(int idDigits, int forms, const SheetDesign& d) {
  const double blocks = std::max(NumberBlockWidth(idDigits, d), FormBlockWidth(forms, d));
  return blocks > 0.0 ? blocks + d.columnGap : 0.0;
}
double QuestionAreaWidth(int idDigits, int forms, const SheetDesign& d) {
  return ContentWidth(d) - QuestionAreaLeft(idDigits, forms, d);
}

int MaxColumns(int optionCount, int idDigits, int forms, const SheetDesign& d) {
  const double cell = CellWidth(optionCount, d);
  return std::max(
      0, static_cast<int>(std::floor((QuestionAreaWidth(idDigits, forms, d) + d.columnGap) /
                                     (cell + d.columnGap))));
}

void AddHeader(SheetLayout& layout) {
  const SheetDesign& d = layout.design();
  const double left = layout.square.x + d.contentInset;
  const double top = layout.square.y;
  const double width = ContentWidth(d);
  const std::string& title = layout.options.title;
  layout.texts.push_back({{left, top + kTitleTop, width, kTitleHeight},
                          title.empty() ? kDefaultTitle : title,
                          kTitleSize,
                          true,
                          false,
                          TextAlign::kCenter});

  // Name, class and number fields: a label and an underline to write on; the number block,
  // when there is one, takes the number.
  const double baseline = top + kNameTop + kNameHeight - 0.6;
  for (const NameField* field : {&kNameField, &kClassField, &kNumberField}) {
    if (field == &kNumberField && layout.options.idDigits > 0) continue;
    const NameField& f = *field;
    const double lineTo = f.lineTo > 0.0 ? f.lineTo : width;
    layout.texts.push_back({{left + f.at, top + kNameTop, f.lineFrom - f.at - 1.0, kNameHeight},
                            f.label,
                            kNameSize,
                            false,
                            false,
                            TextAlign::kLeft});
    layout.lines.push_back({{left + f.lineFrom, baseline}, {left + lineTo, baseline}, 0.3});
  }

  layout.texts.push_back({{left, top + kInstructionTop, width, kInstructionHeight},
                          kFillInstruction,
                          kInstructionSize,
                          false,
                          false,
                          TextAlign::kLeft});
  layout.texts.push_back(
      {{left, top + kInstructionTop + kInstructionHeight, width, kInstructionHeight},
       kWayUpInstruction,
       kInstructionSize,
       false,
       false,
       TextAlign::kLeft});
}

// The student-number block: its label, a row of boxes to write the number in, and under each a
// column of bubbles for the digits 0 to 9, on the same whole-pixel steps as the answer grid.
void AddNumberBlock(SheetLayout& layout) {
  const SheetDesign& d = layout.design();
  const int digits = layout.options.idDigits;
  if (digits <= 0) return;
  const double left = layout.square.x + d.contentInset;
  const double gridTop = layout.square.y + kGridTop;
  layout.texts.push_back({{left, gridTop, NumberBlockWidth(digits, d), kIdLabelHeight},
                          kIdLabel,
                          kNameSize,
                          false,
                          false,
                          TextAlign::kLeft});
  const double boxPitch = BoxPitchMm(d);
  const double rowPitch = RowPitchMm(d);
  const double firstBoxCentre = layout.OnWindowCentres({left + d.boxWidth / 2.0, 0.0}).x;
  const double firstRowCentre =
      layout.OnWindowCentres({0.0, gridTop + kDigitBubblesTop + d.boxHeight / 2.0}).y;
  for (int c = 0; c < digits; ++c) {
    DigitColumnBoxes column;
    column.position = c + 1;
    const double centre = firstBoxCentre + c * boxPitch;
    const double writeWidth = boxPitch - kWriteBoxGap;
    column.writeBox = {centre - writeWidth / 2.0, gridTop + kWriteBoxTop, writeWidth,
                       kWriteBoxHeight};
    for (int digit = 0; digit < kDigitOptions; ++digit) {
      const RectMm box{centre - d.boxWidth / 2.0,
                       firstRowCentre + digit * rowPitch - d.boxHeight / 2.0, d.boxWidth,
                       d.boxHeight};
      column.boxes.push_back(box);
      layout.texts.push_back(
          {box, std::to_string(digit), kLetterSize, false, true, TextAlign::kCenter});
    }
    layout.digitColumns.push_back(std::move(column));
  }
}

// The form block: its label and one row of bubbles, form A at the left, on the answer grid's
// whole-pixel steps; under the number block when there is one.
void AddFormBlock(SheetLayout& layout) {
  const SheetDesign& d = layout.design();
  const int forms = layout.options.forms;
  if (forms <= 0) return;
  const double left = layout.square.x + d.contentInset;
  double top = layout.square.y + kGridTop;
  if (!layout.digitColumns.empty()) {
    top = layout.digitColumns.front().boxes.back().Bottom() + kFormBlockGap;
  }
  layout.texts.push_back({{left, top, FormBlockWidth(forms, d), kIdLabelHeight},
                          kFormLabel,
                          kNameSize,
                          false,
                          false,
                          TextAlign::kLeft});
  const double firstBoxCentre = layout.OnWindowCentres({left + d.boxWidth / 2.0, 0.0}).x;
  const double rowCentre =
      layout.OnWindowCentres({0.0, top + kFormBubblesTop + d.boxHeight / 2.0}).y;
  for (int f = 0; f < forms; ++f) {
    const RectMm box{firstBoxCentre + f * BoxPitchMm(d) - d.boxWidth / 2.0,
                     rowCentre - d.boxHeight / 2.0, d.boxWidth, d.boxHeight};
    layout.formBoxes.push_back(box);
    layout.texts.push_back(
        {box, std::string(1, FormLetter(f)), kLetterSize, false, true, TextAlign::kCenter});
  }
}

void AddQuestions(SheetLayout& layout) {
  const SheetDesign& d = layout.design();
  const int n = layout.options.questions;
  const int k = layout.options.options;
  const int idDigits = layout.options.idDigits;
  const int forms = layout.options.forms;
  const int columns = (n + MaxRows(d) - 1) / MaxRows(d);
  const int rows = (n + columns - 1) / columns;
  // Each column is centred in an equal share of the width beside the number block.
  const double areaLeft = layout.square.x + d.contentInset + QuestionAreaLeft(idDigits, forms, d);
  const double share = QuestionAreaWidth(idDigits, forms, d) / columns;
  const double cell = CellWidth(k, d);
  const double boxPitch = BoxPitchMm(d);
  const double rowPitch = RowPitchMm(d);
  // The first row's box centres, and box A's centre in each column, moved onto the nearest
  // window centres; the whole-pixel steps keep every other box on them too.
  const double firstRowCentre =
      layout.OnWindowCentres({0.0, layout.square.y + kGridTop + d.boxHeight / 2.0}).y;
  for (int i = 0; i < n; ++i) {
    const int column = i / rows;
    const int row = i % rows;
    const double cellLeft = areaLeft + column * share + (share - cell) / 2.0;
    const double firstBoxCentre =
        layout.OnWindowCentres({cellLeft + d.labelWidth + d.labelGap + d.boxWidth / 2.0, 0.0}).x;
    const double boxTop = firstRowCentre + row * rowPitch - d.boxHeight / 2.0;
    const double boxLeft = firstBoxCentre - d.boxWidth / 2.0;
    QuestionBoxes q;
    q.number = i + 1;
    q.label = {boxLeft - d.labelGap - d.labelWidth, boxTop - 1.5, d.labelWidth, d.boxHeight + 3.0};
    layout.texts.push_back(
        {q.label, std::to_string(q.number), kNumberSize, true, false, TextAlign::kRight});
    for (int option = 0; option < k; ++option) {
      const RectMm box{boxLeft + option * boxPitch, boxTop, d.boxWidth, d.boxHeight};
      q.boxes.push_back(box);
      layout.texts.push_back({box, std::string(1, OptionLetter(option)), kLetterSize, false, true,
                              TextAlign::kCenter});
    }
    layout.questions.push_back(std::move(q));
  }
}

}  // namespace

void PaperSize(Paper paper, double& width, double& height) {
  if (paper == Paper::kLetter) {
    width = 279.4;
    height = 215.9;
  } else {
    width = 297.0;
    height = 210.0;
  }
}

int MaxQuestions(int optionCount, const SheetDesign& design) {
  return MaxQuestions(optionCount, 0, design);
}

int MaxQuestions(int optionCount, int idDigits, const SheetDesign& design) {
  return MaxQuestions(optionCount, idDigits, 0, design);
}

int MaxQuestions(int optionCount, int idDigits, int forms, const SheetDesign& design) {
  if (optionCount < 2 || optionCount > 4 || idDigits < 0 || idDigits > kMaxIdDigits ||
      (forms != 0 && (forms < kMinForms || forms > kMaxForms))) {
    return 0;
  }
  return MaxRows(design) * MaxColumns(optionCount, idDigits, forms, design);
}

PointMm SheetLayout::ToSheetPixel(PointMm page) const {
  return {(page.x - square.x - design().readInsetX) * ScaleX(design()),
          (page.y - square.y - design().readInsetTop) * ScaleY(design())};
}

PointMm SheetLayout::ToPage(PointMm sheetPixel) const {
  return {square.x + design().readInsetX + sheetPixel.x / ScaleX(design()),
          square.y + design().readInsetTop + sheetPixel.y / ScaleY(design())};
}

PointMm SheetLayout::OnWindowCentres(PointMm page) const {
  // A window of w pixels starting at column x has its centre at x + (w - 1) / 2.
  const PointMm at = ToSheetPixel(page);
  const double halfX = (windowWidth - 1) / 2.0;
  const double halfY = (windowHeight - 1) / 2.0;
  return ToPage({std::round(at.x - halfX) + halfX, std::round(at.y - halfY) + halfY});
}

void SheetLayout::WindowCorner(int index, int option, int& x, int& y) const {
  WindowCornerOf(questions.at(index).boxes.at(option), x, y);
}

void SheetLayout::DigitWindowCorner(int column, int digit, int& x, int& y) const {
  WindowCornerOf(digitColumns.at(column).boxes.at(digit), x, y);
}

void SheetLayout::FormWindowCorner(int form, int& x, int& y) const {
  WindowCornerOf(formBoxes.at(static_cast<size_t>(form)), x, y);
}

void SheetLayout::WindowCornerOf(const RectMm& box, int& x, int& y) const {
  WindowCornerOf(box, windowWidth, windowHeight, x, y);
}

void SheetLayout::WindowCornerOf(const RectMm& box, int w, int h, int& x, int& y) const {
  const PointMm c = ToSheetPixel({box.CenterX(), box.CenterY()});
  x = static_cast<int>(std::lround(c.x - (w - 1) / 2.0));
  y = static_cast<int>(std::lround(c.y - (h - 1) / 2.0));
}

std::optional<SheetLayout> MakeLayout(const SheetOptions& options, std::string* error) {
  auto fail = [&](const std::string& text) -> std::optional<SheetLayout> {
    if (error) *error = text;
    return std::nullopt;
  };
  if (options.options < 2 || options.options > 4) {
    return fail("the number of options must be 2, 3 or 4");
  }
  if (options.idDigits < 0 || options.idDigits > kMaxIdDigits) {
    return fail("the number of student-number digits must be 0 to " + std::to_string(kMaxIdDigits));
  }
  if (options.forms != 0 && (options.forms < kMinForms || options.forms > kMaxForms)) {
    return fail("the number of forms must be " + std::to_string(kMinForms) + " to " +
                std::to_string(kMaxForms));
  }
  const int most = MaxQuestions(options.options, options.idDigits, options.forms, options.design);
  if (options.questions < 1 || options.questions > most) {
    return fail("the number of questions must be 1 to " + std::to_string(most) + " with " +
                std::to_string(options.options) + " options" +
                (options.idDigits > 0
                     ? " and " + std::to_string(options.idDigits) + " student-number digits"
                     : "") +
                (options.forms > 0 ? " and a form block" : ""));
  }
  SheetLayout layout;
  layout.options = options;
  PaperSize(options.paper, layout.pageWidth, layout.pageHeight);
  const SheetDesign& d = options.design;
  if (d.squareWidth > layout.pageWidth || d.squareHeight > layout.pageHeight) {
    return fail("the square does not fit on the paper");
  }
  layout.square = {(layout.pageWidth - d.squareWidth) / 2.0,
                   (layout.pageHeight - d.squareHeight) / 2.0, d.squareWidth, d.squareHeight};
  layout.windowWidth = static_cast<int>(std::lround(d.boxWidth * ScaleX(d) - 2.0 * d.windowInsetX));
  layout.windowHeight =
      static_cast<int>(std::lround(d.boxHeight * ScaleY(d) - 2.0 * d.windowInsetY));
  if (layout.windowWidth < 1 || layout.windowHeight < 1) {
    return fail("the boxes are too small for a sampling window");
  }
  AddHeader(layout);
  if (options.orientationMark == OrientationMarkPrint::kPrinted) {
    layout.orientationMark =
        RectMm{layout.square.Right() - d.contentInset - kOrientationMarkSize,
               layout.square.y + kTitleTop, kOrientationMarkSize, kOrientationMarkSize};
  }
  AddNumberBlock(layout);
  AddFormBlock(layout);
  AddQuestions(layout);
  return layout;
}

std::optional<SheetLayout> StudentSheet(const SheetLayout& blank, const std::string& number,
                                        const std::string& name, const std::string& className,
                                        std::string* error) {
  auto fail = [&](const std::string& text) -> std::optional<SheetLayout> {
    if (error) *error = text;
    return std::nullopt;
  };
  const size_t digits = blank.digitColumns.size();
  if (number.empty() || number.size() > digits ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return fail("the student number \"" + number + "\" must be 1 to " + std::to_string(digits) +
                " digits 0 to 9 to be filled in on this sheet");
  }
  SheetLayout sheet = blank;
  for (size_t i = 0; i < number.size(); ++i) {
    const DigitColumnBoxes& column = sheet.digitColumns[i];
    sheet.filledBoxes.push_back(column.boxes.at(static_cast<size_t>(number[i] - '0')));
    sheet.texts.push_back({column.writeBox, std::string(1, number[i]), kWrittenDigitSize, false,
                           false, TextAlign::kCenter});
  }
  const SheetDesign& d = sheet.design();
  const double left = sheet.square.x + d.contentInset;
  const double top = sheet.square.y + kNameTop;
  // The name and class written on their lines, as a student would, above the underline.
  for (const auto& [field, text] :
       {std::pair{kNameField, name}, std::pair{kClassField, className}}) {
    if (text.empty()) continue;
    sheet.texts.push_back(
        {{left + field.lineFrom + 1.0, top, field.lineTo - field.lineFrom - 1.0, kNameHeight - 0.8},
         text,
         kNameSize,
         false,
         false,
         TextAlign::kLeft});
  }
  return sheet;
}

std::optional<SheetLayout> FormFilledSheet(const SheetLayout& sheet, int form, std::string* error) {
  if (form < 0 || static_cast<size_t>(form) >= sheet.formBoxes.size()) {
    if (error) {
      *error = sheet.formBoxes.empty()
                   ? std::string("the sheet has no form block to fill a form in")
                   : "form " + std::string(1, FormLetter(form < 0 ? 0 : form)) +
                         " is not on this sheet, which has forms A to " +
                         std::string(1, FormLetter(static_cast<int>(sheet.formBoxes.size()) - 1));
    }
    return std::nullopt;
  }
  SheetLayout filled = sheet;
  filled.filledBoxes.push_back(sheet.formBoxes[static_cast<size_t>(form)]);
  return filled;
}

QuestionList TemplateQuestions(const SheetLayout& layout) {
  QuestionList list;
  for (size_t i = 0; i < layout.questions.size(); ++i) {
    const QuestionBoxes& q = layout.questions[i];
    QuestionItem item;
    item.name = kQuestionKeyword + std::to_string(q.number);
    item.optionCount = static_cast<int32_t>(q.boxes.size());
    item.boxHeight = layout.windowHeight;
    item.boxWidth = layout.windowWidth;
    for (size_t k = 0; k < q.boxes.size(); ++k) {
      BubbleSpot spot;
      layout.WindowCorner(static_cast<int>(i), static_cast<int>(k), spot.x, spot.y);
      item.bubbles.push_back(spot);
    }
    list.push_back(std::move(item));
  }
  return list;
}

NumberColumns TemplateNumberColumns(const SheetLayout& layout) {
  NumberColumns columns;
  for (size_t c = 0; c < layout.digitColumns.size(); ++c) {
    NumberColumn column;
    column.position = layout.digitColumns[c].position;
    column.name = kNumberKeyword + std::to_string(column.position);
    column.boxHeight = layout.windowHeight;
    column.boxWidth = layout.windowWidth;
    for (int digit = 0; digit < kDigitOptions; ++digit) {
      BubbleSpot spot;
      layout.DigitWindowCorner(static_cast<int>(c), digit, spot.x, spot.y);
      column.bubbles.push_back(spot);
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

std::optional<FormBlock> TemplateFormBlock(const SheetLayout& layout) {
  if (layout.formBoxes.empty()) return std::nullopt;
  FormBlock block;
  block.boxHeight = layout.windowHeight;
  block.boxWidth = layout.windowWidth;
  for (size_t f = 0; f < layout.formBoxes.size(); ++f) {
    BubbleSpot spot;
    layout.FormWindowCorner(static_cast<int>(f), spot.x, spot.y);
    block.bubbles.push_back(spot);
  }
  // A line is stored scrambled byte by byte, and must not hold a line feed then: whether the
  // keyword's letters turn into one depends on where they stand against the key. The first of
  // these names that the build's key stores whole is taken (digits and the line's quotes and
  // commas never turn into a line feed under lowercase letters).
  for (const char* prefix : {"", "version ", "versions ", "the ", "exam ", "a ", "1 ", "12 ",
                             "123 ", "1234 ", "12345 "}) {
    block.name = std::string(prefix) + kFormKeyword;
    const std::optional<std::string> line = FormatFormBlockLine(block);
    if (line && ScrambleTemplateText(*line + "\n").ok) return block;
  }
  return block;
}

std::optional<OrientationMark> TemplateOrientationMark(const SheetLayout& layout) {
  if (!layout.orientationMark) return std::nullopt;
  const RectMm& box = *layout.orientationMark;
  const SheetDesign& d = layout.design();
  OrientationMark mark;
  mark.name = kOrientationKeyword;
  mark.boxWidth =
      std::max(1, static_cast<int>(std::lround(box.w * ScaleX(d) - 2.0 * kOrientationWindowInset)));
  mark.boxHeight =
      std::max(1, static_cast<int>(std::lround(box.h * ScaleY(d) - 2.0 * kOrientationWindowInset)));
  layout.WindowCornerOf(box, mark.boxWidth, mark.boxHeight, mark.x, mark.y);
  return mark;
}

std::optional<TurnedShift> TemplateTurnedShift(const SheetLayout& layout) {
  if (!layout.orientationMark) return std::nullopt;
  const SheetDesign& d = layout.design();
  // Turned, a page row at y millimetres from the top reads (y - bottom inset) * ScaleY from the
  // picture's top instead of (y - top inset) * ScaleY; the sides' insets are alike.
  TurnedShift shift;
  shift.rows =
      static_cast<int32_t>(std::lround((d.readInsetBottom - d.readInsetTop) * ScaleY(d) * 100.0));
  return shift;
}

std::string TemplateText(const SheetLayout& layout) {
  std::string text;
  // The names are made here with their keyword and without commas or quotes, so every line
  // formats.
  for (const QuestionItem& item : TemplateQuestions(layout)) {
    text += FormatQuestionLine(item).value_or("");
    text += '\n';
  }
  for (const NumberColumn& column : TemplateNumberColumns(layout)) {
    text += FormatNumberColumnLine(column).value_or("");
    text += '\n';
  }
  if (const std::optional<FormBlock> block = TemplateFormBlock(layout)) {
    text += FormatFormBlockLine(*block).value_or("");
    text += '\n';
  }
  if (const std::optional<OrientationMark> mark = TemplateOrientationMark(layout)) {
    text += FormatOrientationLine(*mark).value_or("");
    text += '\n';
  }
  if (const std::optional<TurnedShift> shift = TemplateTurnedShift(layout)) {
    text += FormatTurnedShiftLine(*shift).value_or("");
    text += '\n';
  }
  return text;
}

}  // namespace quorvel::sheet
