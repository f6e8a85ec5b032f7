// A sheet's picture (the PNG a record keeps) scaled into the widget, with chosen questions
// framed in amber so that the teacher finds them at once.
#pragma once

#include <QImage>
#include <QLabel>
#include <vector>

#include "ui/results/pending_sheet.h"

namespace quorvel::ui {

inline const QColor kUnclearFrame(0xf0, 0xa0, 0x20);
inline constexpr int kUnclearFrameWidth = 3;

class SheetView : public QLabel {
  Q_OBJECT

 public:
  explicit SheetView(QWidget* parent = nullptr);

  // Shows the picture with `framed` boxes drawn over it; an empty or unreadable picture shows
  // a short text instead.
  void SetPicture(const std::vector<unsigned char>& png, const std::vector<QuestionBox>& framed);
  void Clear();

  // The picture as drawn, at its own size (null when none).
  const QImage& picture() const { return picture_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowScaled();
  QImage picture_;
};

}  // namespace quorvel::ui
