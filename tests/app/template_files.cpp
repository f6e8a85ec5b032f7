#include "tests/app/template_files.h"

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/testing/synthetic_sheet.h"
#include "template/template_file.h"
#include "template/template_writer.h"

namespace {

constexpr int kWindow = 8;  // as the answer bubbles of the drawn sheets
constexpr int kDot = 10;
constexpr int kFirstColumnX = 470;
constexpr int kColumnStep = 24;
constexpr int kFirstDigitY = 110;
constexpr int kDigitStep = 24;
constexpr int kFormY = 400;  // below the tenth digit of the columns

void DrawDot(cv::Mat& sheet, const quorvel::BubbleSpot& b) {
  const cv::Point centre(b.x + kWindow / 2, b.y + kWindow / 2);
  cv::rectangle(sheet, cv::Rect(centre.x - kDot / 2, centre.y - kDot / 2, kDot, kDot),
                cv::Scalar(0), cv::FILLED);
}

}  // namespace

QString WriteTemplate(const QString& dir, const quorvel::QuestionList& questions, const char* name,
                      const std::vector<std::string>& extraLines) {
  const QString picture = dir + "/" + name;
  cv::imwrite(picture.toStdString(), quorvel::synthetic::DrawSheet(questions, {}));
  std::string plain;
  for (quorvel::QuestionItem q : questions) {
    q.name = quorvel::kQuestionKeyword;
    plain += *quorvel::FormatQuestionLine(q) + "\n";
  }
  for (const std::string& line : extraLines) plain += line + "\n";
  std::ofstream(picture.toStdString() + ".dat", std::ios::binary)
      << quorvel::ScrambleTemplateText(plain).data;
  return picture;
}

std::vector<std::string> NumberLines(const quorvel::NumberColumns& columns) {
  std::vector<std::string> lines;
  for (const quorvel::NumberColumn& c : columns)
    lines.push_back(*quorvel::FormatNumberColumnLine(c));
  return lines;
}

quorvel::NumberColumns MakeNumberColumns(int digits) {
  quorvel::NumberColumns columns;
  for (int c = 0; c < digits; ++c) {
    quorvel::NumberColumn column;
    column.name = quorvel::kNumberKeyword;
    column.boxHeight = kWindow;
    column.boxWidth = kWindow;
    column.position = c + 1;
    for (int d = 0; d < quorvel::kDigitOptions; ++d) {
      column.bubbles.push_back({kFirstColumnX + c * kColumnStep, kFirstDigitY + d * kDigitStep, 0});
    }
    columns.push_back(column);
  }
  return columns;
}

cv::Mat DrawNumberedSheet(const quorvel::QuestionList& questions,
                          const std::vector<uint32_t>& filled,
                          const quorvel::NumberColumns& columns, const std::string& number) {
  cv::Mat sheet = quorvel::synthetic::DrawSheet(questions, filled);
  for (size_t c = 0; c < number.size() && c < columns.size(); ++c) {
    DrawDot(sheet, columns[c].bubbles.at(number[c] - '0'));
  }
  return sheet;
}

quorvel::FormBlock MakeFormBlock(int forms) {
  // The name holds the keyword after a word: scrambled, a line starting with it would hold a
  // line feed under the default key.
  quorvel::FormBlock block{std::string("version ") + quorvel::kFormKeyword, kWindow, kWindow, {}};
  for (int f = 0; f < forms; ++f)
    block.bubbles.push_back({kFirstColumnX + f * kColumnStep, kFormY, 0});
  return block;
}

void DrawForms(cv::Mat& sheet, const quorvel::FormBlock& block, uint32_t filled) {
  for (size_t f = 0; f < block.bubbles.size(); ++f) {
    if (filled >> f & 1) DrawDot(sheet, block.bubbles[f]);
  }
}
