#include "results/report/handouts.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "results/report/page_text.h"
#include "results/report/report_drawing.h"
#include "results/report/report_layout.h"
#include "results/sheets.h"
#include "template/answer_letters.h"

namespace quorvel::results::report {

namespace {

constexpr double kHeadMm = 6.5;
constexpr double kGapMm = 5.0;

// A slip: title, the student, then the questions on the left and the sheet's picture beside them.
constexpr double kSlipStudentTopMm = kMarginMm + 14.0;
constexpr double kSlipGridTopMm = kSlipStudentTopMm + 22.0;
constexpr double kSlipRowMm = 5.0;
constexpr int kSlipMaxBlocks = 2;
constexpr double kSlipQuestionColMm = 9.0;
constexpr double kSlipAnswerColMm = 17.0;
constexpr double kSlipKeyColMm = 13.0;
constexpr double kSlipPointsColMm = 15.0;
constexpr double kSlipBlockMm =
    kSlipQuestionColMm + kSlipAnswerColMm + kSlipKeyColMm + kSlipPointsColMm;
const QColor kWrongText(0xb0, 0x20, 0x10);

// The key: title, then questions in three blocks a page.
constexpr double kKeyGridTopMm = kMarginMm + 22.0;
constexpr double kKeyRowMm = 5.5;
constexpr int kKeyBlocks = 3;
constexpr double kKeyQuestionColMm = 9.5;
constexpr double kKeyLettersColMm = 14.0;
constexpr double kKeyPointsColMm = 12.1;
constexpr double kKeyBlockMm = kKeyQuestionColMm + kKeyLettersColMm + 3 * kKeyPointsColMm;

int RowsPerBlock(double rowMm, double top) {
  return std::max(1, static_cast<int>(std::floor((kContentBottomMm - top - kHeadMm) / rowMm)));
}

int KeyQuestionsPerPage() {
  return kKeyBlocks * RowsPerBlock(kKeyRowMm, kKeyGridTopMm);
}

QString Points(double points) {
  return Text(FormatGradebookPoints(points));
}

void DrawTitle(QPainter& p, const Mm& mm, const QString& title, const QString& line) {
  const QRectF r(kMarginMm, kMarginMm, kContentWidthMm, 14.0);
  p.setPen(kInk);
  p.setFont(Font(kTitlePt, QFont::Bold));
  p.drawText(mm(QRectF(r.left(), r.top(), r.width(), 8.0)), Qt::AlignLeft | Qt::AlignVCenter,
             title);
  p.setFont(Font(kTextPt));
  p.drawText(mm(QRectF(r.left(), r.top() + 8.0, r.width(), 5.0)), Qt::AlignLeft | Qt::AlignVCenter,
             line);
  DrawRule(p, mm, r, r.bottom() - 0.5);
}

void DrawFooter(QPainter& p, const Mm& mm, const QString& left, const QString& right) {
  const QRectF r(kMarginMm, kContentBottomMm + 2.0, kContentWidthMm, kFooterMm - 2.0);
  p.setPen(kInk);
  p.setFont(Font(kSmallPt));
  p.drawText(mm(r), Qt::AlignLeft | Qt::AlignVCenter, left);
  p.drawText(mm(r), Qt::AlignRight | Qt::AlignVCenter, right);
}

}  // namespace

bool LoadSlipPictures(Book& book, const ScoreTable& table, std::vector<QImage>& pictures,
                      std::string* error) {
  pictures.clear();
  for (const ScoreRow& row : table.rows) {
    SheetRecord sheet;
    if (!ReadSheet(book, row.sheetId, sheet, error)) return false;
    QImage picture;
    if (!sheet.png.empty()) {
      picture.loadFromData(sheet.png.data(), static_cast<int>(sheet.png.size()), "PNG");
    }
    pictures.push_back(picture);
  }
  return true;
}

QuestionGrid LayOutQuestionGrid(int count, const QRectF& area, int blocks, double blockMm,
                                double rowMm) {
  QuestionGrid grid;
  if (count <= 0 || blocks <= 0) return grid;
  const int perBlock = (count + blocks - 1) / blocks;
  const double row = std::min(rowMm, (area.height() - kHeadMm) / perBlock);
  const int used = (count + perBlock - 1) / perBlock;
  for (int b = 0; b < used; ++b) {
    grid.heads.emplace_back(area.left() + b * blockMm, area.top(), blockMm, kHeadMm);
  }
  for (int q = 0; q < count; ++q) {
    const int b = q / perBlock;
    grid.rows.emplace_back(area.left() + b * blockMm, area.top() + kHeadMm + (q % perBlock) * row,
                           blockMm, row);
  }
  return grid;
}

void DrawSlipPage(QPainter& p, const SlipsInput& in, int index, double dotsPerMm) {
  const ScoreTable& t = in.table;
  if (index < 0 || index >= static_cast<int>(t.rows.size())) return;
  const ScoreRow& row = t.rows[index];
  const Mm mm{dotsPerMm};
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  DrawTitle(p, mm, Text(t.exam.name), PageText::tr("成绩条   ·   打印于 %1").arg(Text(in.printed)));

  // The student, and the score large on the right.
  const double y = kSlipStudentTopMm;
  p.setPen(kInk);
  p.setFont(Font(kTextPt + 2.0, QFont::Bold));
  p.drawText(mm(QRectF(kMarginMm, y, 110.0, 7.0)), Qt::AlignLeft | Qt::AlignVCenter,
             row.name.empty() ? PageText::tr("（无姓名）") : Text(row.name));
  p.setFont(Font(kTextPt));
  QString who = PageText::tr("学号 %1").arg(row.number.empty() ? PageText::tr("（无学号）")
                                                               : Text(row.number));
  if (!row.className.empty()) {
    who += QStringLiteral("   ·   ") + PageText::tr("班级 %1").arg(Text(row.className));
  }
  if (row.form != kNoForm) {
    who += QStringLiteral("   ·   ") + PageText::tr("卷型 %1").arg(Text(FormText(row.form)));
  }
  p.drawText(mm(QRectF(kMarginMm, y + 7.0, 110.0, 5.0)), Qt::AlignLeft | Qt::AlignVCenter, who);
  const ExamKey* formKey = FormKeyOf(t, row.form);
  if (!formKey || row.keyId != formKey->id) {
    p.setPen(kWrongText);
    p.drawText(mm(QRectF(kMarginMm, y + 12.0, kContentWidthMm, 5.0)),
               Qt::AlignLeft | Qt::AlignVCenter,
               PageText::tr("这张答卷是按先前的答案评分的：得分是那份答案的。"));
  }
  p.setPen(kInk);
  p.setFont(Font(kTitlePt + 4.0, QFont::Bold));
  p.drawText(mm(QRectF(kMarginMm + 110.0, y, kContentWidthMm - 110.0, 12.0)),
             Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("%1 / %2").arg(Points(row.score), Points(t.maxScore)));

  // Per question: the answer (red where it is not the key's), the key, the points.
  const std::vector<SheetQuestion> own = OnOwnForm(t, row);  // as the student's form has them
  const int questions = static_cast<int>(own.size());
  const int blocks = std::clamp((questions + RowsPerBlock(kSlipRowMm, kSlipGridTopMm) - 1) /
                                    RowsPerBlock(kSlipRowMm, kSlipGridTopMm),
                                1, kSlipMaxBlocks);
  const QRectF area(kMarginMm, kSlipGridTopMm, blocks * kSlipBlockMm,
                    kContentBottomMm - kSlipGridTopMm);
  const QuestionGrid grid = LayOutQuestionGrid(questions, area, blocks, kSlipBlockMm, kSlipRowMm);
  for (const QRectF& head : grid.heads) {
    FillHeader(p, mm, head);
    Cells c(p, mm, head);
    c.Add(kSlipQuestionColMm, PageText::tr("题"));
    c.Add(kSlipAnswerColMm, PageText::tr("作答"));
    c.Add(kSlipKeyColMm, PageText::tr("答案"));
    c.Add(kSlipPointsColMm, PageText::tr("得分"), Qt::AlignRight);
  }
  p.setFont(Font(kTextPt));
  for (int q = 0; q < questions; ++q) {
    const QRectF& r = grid.rows[q];
    const SheetQuestion& sq = own[q];
    Cells c(p, mm, r);
    p.setPen(kInk);
    c.Add(kSlipQuestionColMm, QString::number(q + 1));
    if (!sq.right) p.setPen(kWrongText);
    c.Add(kSlipAnswerColMm, Text(MaskToLettersOrDash(sq.marked)));
    p.setPen(kInk);
    c.Add(kSlipKeyColMm, formKey ? Text(MaskToLettersOrDash(sq.keyMask)) : QString());
    c.Add(kSlipPointsColMm, Points(sq.points), Qt::AlignRight);
    DrawRule(p, mm, r, r.bottom());
  }

  // The sheet as it was stored, as large as the room beside the questions allows.
  const QImage& picture =
      index < static_cast<int>(in.pictures.size()) ? in.pictures[index] : QImage();
  const QRectF room(area.right() + kGapMm, area.top(),
                    kMarginMm + kContentWidthMm - area.right() - kGapMm, area.height());
  if (!picture.isNull() && room.width() > 0) {
    const double scale = std::min(room.width() / picture.width(), room.height() / picture.height());
    const QRectF placed(room.left() + (room.width() - picture.width() * scale) / 2.0, room.top(),
                        picture.width() * scale, picture.height() * scale);
    p.drawImage(mm(placed), picture);
    p.setPen(QPen(kRule, mm(kLineMm)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(mm(placed));
  }
  DrawFooter(p, mm, Text(t.exam.name),
             PageText::tr("第 %1 张，共 %2 张").arg(index + 1).arg(t.rows.size()));
  p.restore();
}

bool WriteSlipsPdf(const SlipsInput& input, const QString& path, std::string* error) {
  return WritePdfPages(
      path, PageText::tr("成绩条：%1").arg(Text(input.table.exam.name)),
      std::max<int>(1, static_cast<int>(input.table.rows.size())),
      [&](QPainter& painter, int page, double dotsPerMm) {
        DrawSlipPage(painter, input, page, dotsPerMm);
      },
      "the slips", error);
}

int KeyPageCount(const ScoreTable& table) {
  const int questions = static_cast<int>(table.key.questions.size());
  return std::max(1, (questions + KeyQuestionsPerPage() - 1) / KeyQuestionsPerPage());
}

void DrawKeyPage(QPainter& p, const ScoreTable& t, const std::string& printed, int page,
                 double dotsPerMm) {
  const Mm mm{dotsPerMm};
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const int questions = static_cast<int>(t.key.questions.size());
  DrawTitle(p, mm, PageText::tr("答案：%1").arg(Text(t.exam.name)),
            PageText::tr("%1 题，共 %2 分   ·   答案记录于 %3   ·   打印于 %4")
                .arg(questions)
                .arg(Points(t.maxScore), Text(t.key.created), Text(printed)));
  const int perPage = KeyQuestionsPerPage();
  const int first = page * perPage;
  const int count = std::clamp(questions - first, 0, perPage);
  const QRectF area(kMarginMm, kKeyGridTopMm, kKeyBlocks * kKeyBlockMm,
                    kContentBottomMm - kKeyGridTopMm);
  // Blocks fill from the left, full ones first, like a page of the printed sheet.
  const int rowsPerBlock = RowsPerBlock(kKeyRowMm, kKeyGridTopMm);
  const int blocks = std::max(1, (count + rowsPerBlock - 1) / rowsPerBlock);
  const QuestionGrid grid = LayOutQuestionGrid(count, area, blocks, kKeyBlockMm, kKeyRowMm);
  for (const QRectF& head : grid.heads) {
    FillHeader(p, mm, head);
    Cells c(p, mm, head);
    c.Add(kKeyQuestionColMm, PageText::tr("题"));
    c.Add(kKeyLettersColMm, PageText::tr("答案"));
    c.Add(kKeyPointsColMm, PageText::tr("全对"), Qt::AlignRight);
    c.Add(kKeyPointsColMm, PageText::tr("部分"), Qt::AlignRight);
    c.Add(kKeyPointsColMm, PageText::tr("错误"), Qt::AlignRight);
  }
  p.setPen(kInk);
  for (int i = 0; i < count; ++i) {
    const KeyQuestion& k = t.key.questions[first + i];
    const QRectF& r = grid.rows[i];
    Cells c(p, mm, r);
    p.setFont(Font(kTextPt));
    c.Add(kKeyQuestionColMm, QString::number(first + i + 1));
    p.setFont(Font(kTextPt, QFont::Bold));
    c.Add(kKeyLettersColMm, Text(MaskToLettersOrDash(k.keyMask)));
    p.setFont(Font(kTextPt));
    c.Add(kKeyPointsColMm, Points(k.fullPoints), Qt::AlignRight);
    c.Add(kKeyPointsColMm, Points(k.partialPoints), Qt::AlignRight);
    c.Add(kKeyPointsColMm, Points(k.wrongPoints), Qt::AlignRight);
    DrawRule(p, mm, r, r.bottom());
    p.setPen(kInk);
  }
  DrawFooter(p, mm, Text(t.exam.name),
             PageText::tr("答案第 %1 页，共 %2 页").arg(page + 1).arg(KeyPageCount(t)));
  p.restore();
}

bool WriteKeyPdf(const ScoreTable& table, const std::string& printed, const QString& path,
                 std::string* error) {
  return WritePdfPages(
      path, PageText::tr("答案：%1").arg(Text(table.exam.name)), KeyPageCount(table),
      [&](QPainter& painter, int page, double dotsPerMm) {
        DrawKeyPage(painter, table, printed, page, dotsPerMm);
      },
      "the key", error);
}

}  // namespace quorvel::results::report
