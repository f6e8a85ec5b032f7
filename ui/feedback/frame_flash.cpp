#include "ui/feedback/frame_flash.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace quorvel::feedback {

namespace {

constexpr char kFrameName[] = "feedbackFrame";

// Paints only the border; follows its parent's size while it lives.
class Frame : public QWidget {
 public:
  Frame(QWidget* target, const QColor& colour) : QWidget(target), colour_(colour) {
    setObjectName(kFrameName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(target->rect());
    target->installEventFilter(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(QRect(r.left(), r.top(), r.width(), kFrameWidth), colour_);
    p.fillRect(QRect(r.left(), r.bottom() - kFrameWidth + 1, r.width(), kFrameWidth), colour_);
    p.fillRect(QRect(r.left(), r.top(), kFrameWidth, r.height()), colour_);
    p.fillRect(QRect(r.right() - kFrameWidth + 1, r.top(), kFrameWidth, r.height()), colour_);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
    }
    return false;
  }

 private:
  QColor colour_;
};

}  // namespace

QWidget* FlashFrame(QWidget* target, const QColor& colour, int ms) {
  if (target == nullptr) return nullptr;
  for (QWidget* old : target->findChildren<QWidget*>(kFrameName, Qt::FindDirectChildrenOnly)) {
    delete old;
  }
  auto* frame = new Frame(target, colour);
  frame->raise();
  frame->show();
  QTimer::singleShot(ms, frame, [frame] { delete frame; });
  return frame;
}

}  // namespace quorvel::feedback
