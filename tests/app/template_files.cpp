#include "tests/app/template_files.h"

#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "engine/testing/synthetic_sheet.h"
#include "template/template_file.h"
#include "template/template_writer.h"

QString WriteTemplate(const QString& dir, const quorvel::QuestionList& questions,
                      const char* name) {
  const QString picture = dir + "/" + name;
  cv::imwrite(picture.toStdString(), quorvel::synthetic::DrawSheet(questions, {}));
  std::string plain;
  for (quorvel::QuestionItem q : questions) {
    q.name = quorvel::kQuestionKeyword;
    plain += *quorvel::FormatQuestionLine(q) + "\n";
  }
  std::ofstream(picture.toStdString() + ".dat", std::ios::binary)
      << quorvel::ScrambleTemplateText(plain).data;
  return picture;
}
