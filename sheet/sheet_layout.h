// Geometry of a printed answer sheet: where the square, the texts and every answer box lie on the
// page (millimetres), and where each box's sampling window lies in the straightened 640 x 480
// picture that the reader grades. The renderer, the photo simulator and the template writer all
// work from one layout, so template positions match the printed boxes by construction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "template/form_block.h"
#include "template/number_columns.h"
#include "template/orientation_mark.h"
#include "template/question_list.h"
#include "template/turned_shift.h"

namespace quorvel::sheet {

// The straightened picture the reader grades: the square's outer corners land on its corners.
inline constexpr int kSheetPictureWidth = 640;
inline constexpr int kSheetPictureHeight = 480;

enum class Paper { kA4, kLetter };

// A rectangle on the page in millimetres: top-left corner and size.
struct RectMm {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
  double CenterX() const { return x + w / 2.0; }
  double CenterY() const { return y + h / 2.0; }
};

struct PointMm {
  double x = 0.0;
  double y = 0.0;
};

// Sizes of the printed design, in millimetres on paper unless the name says otherwise. The
// square is 4:3 like the straightened picture, so the sheet is scaled alike in both directions.
// The values are set for a square 60 to 85 % as wide as the camera frame (about 1.5 to 2.2
// camera pixels per millimetre; a wider square leaves too little room around a turned sheet for
// the reader's margin): the square's line is then 3 to 5 pixels thick, and a box is at most 6
// pixels high, thin enough for the dark-mark detector to mark a filled box all through (it sees
// only dark features narrower than 10 pixels).
struct SheetDesign {
  double squareWidth = 252.0;
  double squareHeight = 189.0;
  double lineWidth = 2.0;      // the square's top and bottom line, drawn inward from its edge
  double sideLineWidth = 2.0;  // its left and right line
  // Rounds the square's outer corners. The reader takes each corner as the mean of the first 11
  // marked pixels met on diagonals from the picture's corner; a sharp corner puts that mean on
  // the line's very edge, and the border check that follows then samples the edge and fails on a
  // straight, unrotated sheet. A small round moves the mean about a pixel into the line and,
  // unlike a cut corner, hardly moves it when the sheet lies turned.
  double cornerRadius = 1.0;
  double contentInset = 7.0;  // from the square's outer edge to any text or box
  double boxWidth = 5.5;
  double boxHeight = 2.4;
  // The step from box to box and from row to row is rounded to whole straightened pixels (the
  // layout then prints every box where its window is centred).
  double boxGap = 2.5;         // between the boxes of one question
  double rowPitch = 6.0;       // keeps a filled box 5 camera pixels clear of the next row's box
  double labelWidth = 8.0;     // room for the question number, right-aligned
  double labelGap = 1.5;       // between the number and box A
  double columnGap = 6.0;      // least space between two columns of questions
  double outlineWidth = 0.25;  // the boxes' light outline
  double windowInsetX = 2.0;   // straightened pixels cut off each side of a box for its window
  double windowInsetY = 0.5;
  // Where the reader's corners land, in millimetres inside the square's outer edge; the
  // straightened picture puts them on the centres of its corner pixels. Each corner is the mean
  // of the first marked pixels met on diagonals from a picture corner, a little inside the
  // line's outer edge. A tilted camera makes the square's near (top) corners sharper and its far
  // ones blunter in the picture; the means then move in along the top line and out along the
  // bottom one, and the straightening stretches the sheet downward: the insets that fit best go
  // from 0.30 (top) and 0.40 (bottom) with the camera square above the sheet to 0.04 and 0.90
  // at 30 to 35 degrees. These are the best fit over 0 to 35 degrees (the straightened picture
  // then strays 0.5 pixels rms from them), measured by holding the photo simulator's projection
  // of the page against the corners the reader finds.
  double readInsetX = 0.09;
  double readInsetTop = 0.18;
  double readInsetBottom = 0.6;
};

enum class TextAlign { kLeft, kCenter, kRight };

// One line of text: drawn inside box, vertically centred, `size` the font's pixel size in mm.
struct TextItem {
  RectMm box;
  std::string text;  // UTF-8
  double size = 3.0;
  bool bold = false;
  bool light = false;  // drop-out colour: the camera must not see it as marks
  TextAlign align = TextAlign::kLeft;
};

// A dark straight line (the name field's underlines).
struct LineItem {
  PointMm from;
  PointMm to;
  double width = 0.3;
};

struct QuestionBoxes {
  int number = 0;             // 1-based, printed left of the boxes
  RectMm label;               // where the number is printed
  std::vector<RectMm> boxes;  // option A first
};

// One digit column of the student-number block: a box to write the digit in by hand, and under it
// the bubbles of the digits 0 to 9, top to bottom.
struct DigitColumnBoxes {
  int position = 0;  // 1 = leftmost digit
  RectMm writeBox;
  std::vector<RectMm> boxes;  // digit 0 first
};

// The most digits of a student-number block.
inline constexpr int kMaxIdDigits = 10;

// Whether the sheet prints the orientation mark: a small solid square inside the square's
// top-right corner, by which the reader tells a sheet turned by 180 degrees.
enum class OrientationMarkPrint { kNone, kPrinted };

struct SheetOptions {
  int questions = 20;
  int options = 4;   // 2 to 4
  int idDigits = 0;  // digit columns of the student-number block, 0 (no block) to kMaxIdDigits
  // Bubbles of the form block (the versions A, B, ... of the exam), 0 (no block) or kMinForms to
  // kMaxForms. It lies under the number block, or where that would be.
  int forms = 0;
  OrientationMarkPrint orientationMark = OrientationMarkPrint::kNone;
  std::string title;  // UTF-8; empty gives a default title
  Paper paper = Paper::kA4;
  SheetDesign design;
};

struct SheetLayout {
  SheetOptions options;
  double pageWidth = 0.0;  // landscape
  double pageHeight = 0.0;
  RectMm square;  // outer edge of the square's line
  std::vector<TextItem> texts;
  std::vector<LineItem> lines;
  std::vector<QuestionBoxes> questions;
  std::vector<DigitColumnBoxes> digitColumns;  // leftmost first; empty without a number block
  std::vector<RectMm> formBoxes;               // form A first; empty without a form block
  std::vector<RectMm> filledBoxes;             // printed solid black (a roster student's number)
  std::optional<RectMm> orientationMark;       // printed solid black
  int windowWidth = 0;                         // every bubble window, in straightened pixels
  int windowHeight = 0;

  const SheetDesign& design() const { return options.design; }

  // A page point in straightened-picture coordinates (pixel centres at whole numbers): the
  // square's outer top-left corner is (0, 0), its outer bottom-right corner (639, 479).
  PointMm ToSheetPixel(PointMm page) const;
  // The page point that lands on a straightened-picture position.
  PointMm ToPage(PointMm sheetPixel) const;
  // The page point nearest `page` that lands on the centre of a bubble window (windows start on
  // whole pixels); needs the window size.
  PointMm OnWindowCentres(PointMm page) const;
  // Top-left pixel of the sampling window of box `option` of question `index` (0-based).
  void WindowCorner(int index, int option, int& x, int& y) const;
  // Top-left pixel of the sampling window of the bubble of `digit` in digit column `column`.
  void DigitWindowCorner(int column, int digit, int& x, int& y) const;
  // Top-left pixel of the sampling window of the bubble of form `form` (0 = A).
  void FormWindowCorner(int form, int& x, int& y) const;

 private:
  friend std::optional<OrientationMark> TemplateOrientationMark(const SheetLayout& layout);
  void WindowCornerOf(const RectMm& box, int& x, int& y) const;
  void WindowCornerOf(const RectMm& box, int w, int h, int& x, int& y) const;
};

// Lays out a sheet. Returns nothing and sets `error` when the options are out of range or the
// questions do not fit into the square.
std::optional<SheetLayout> MakeLayout(const SheetOptions& options, std::string* error);

// The most questions that fit on one sheet with `optionCount` options each.
int MaxQuestions(int optionCount, const SheetDesign& design = {});
// The same beside a student-number block of `idDigits` digits (0: no block).
int MaxQuestions(int optionCount, int idDigits, const SheetDesign& design = {});
// The same beside the number block and a form block of `forms` bubbles (0: no form block).
int MaxQuestions(int optionCount, int idDigits, int forms, const SheetDesign& design = {});

// The sheet of one student of a roster: the blank sheet's layout with the student's name (and
// class) printed on the name line and the bubbles of the number filled solid black. The number
// must be 1 to idDigits decimal digits; nothing, with `error` set, otherwise.
std::optional<SheetLayout> StudentSheet(const SheetLayout& blank, const std::string& number,
                                        const std::string& name, const std::string& className,
                                        std::string* error);

// The sheet with the bubble of form `form` (0 = A) filled solid black: a batch printed for one
// version of the exam, or a roster student's version. Nothing, with `error` set, when the sheet
// has no form block or no such form.
std::optional<SheetLayout> FormFilledSheet(const SheetLayout& sheet, int form, std::string* error);

// Paper size in millimetres, landscape.
void PaperSize(Paper paper, double& width, double& height);

// The question records of the sheet's template: name "xuanze<number>", the common window size,
// every bubble's window corner. Keys and points are left empty.
QuestionList TemplateQuestions(const SheetLayout& layout);

// The digit columns of the sheet's template: name "xuehao<position>", the common window size,
// every digit bubble's window corner; empty without a number block.
NumberColumns TemplateNumberColumns(const SheetLayout& layout);

// The form block of the sheet's template: a name holding "juanxing" that the build's template
// key can scramble, the common window size, every form bubble's window corner; none without a
// form block.
std::optional<FormBlock> TemplateFormBlock(const SheetLayout& layout);

// The orientation mark's window in the sheet's template (name "fangxiang"), when it has one.
std::optional<OrientationMark> TemplateOrientationMark(const SheetLayout& layout);

// How the sheet's straightened picture moves when it is graded turned, when it has the orientation
// mark (by which a turned sheet is told): the read insets of the top and the bottom change places.
std::optional<TurnedShift> TemplateTurnedShift(const SheetLayout& layout);

// The template file's plain text: one question line per question, in order, then one number line
// per digit column, leftmost first, then the form line when the sheet has a form block, then the
// orientation line and the turned-shift line when the sheet has the mark.
std::string TemplateText(const SheetLayout& layout);

}  // namespace quorvel::sheet
