// A flat button with its icon beside the caption, drawn over the window's background picture:
// no border until the pointer is over it, no fill of its own.
#pragma once

#include <QIcon>
#include <QToolButton>

class CButtonST : public QToolButton {
  Q_OBJECT
 public:
  explicit CButtonST(QWidget* parent = nullptr);
  // Shows the icon left of the caption at 32 x 32 pixels.
  void SetIcon(const QIcon& icon);
};
