// A seven-segment display for short texts such as a score: digits, '-', ' ', '.', ':' and a few
// capital letters, painted with smooth segments and soft edges. See-through: only the lit
// segments belong to the widget, the parent's background shows between them.
#pragma once

#include <QColor>
#include <QMutex>
#include <QPainterPath>
#include <QString>
#include <QWidget>

class CDigiStatic : public QWidget {
  Q_OBJECT
 public:
  enum Style : unsigned {
    SmoothSegments = 1,
    FourteenSegments = 2,  // accepted for compatibility; drawn as seven segments
    KeepAspect = 4,
    HideUnlit = 8,
    SoftEdges = 16,
  };

  explicit CDigiStatic(QWidget* parent = nullptr);

  // Any thread. An unchanged text changes nothing and repaints nothing; a new text is stored
  // at once and the repaint is handed to the widget's thread.
  void SetDisplayText(const QString& text);
  QString DisplayText() const;

  void SetSegmentColors(const QColor& lit, const QColor& unlit);
  // Returns 0, changing nothing, when a bit is both removed and added.
  int ChangeDigitStyle(unsigned remove, unsigned add);
  unsigned DigitStyle() const { return m_style; }
  QColor LitColor() const { return m_lit; }

  // On: nothing but the segments is painted and the widget's mask is cut to them, so the parent
  // shows between the segments and takes the clicks there. Off (the start): the display fills
  // its background. Applies at once.
  void SetSeeThrough(bool seeThrough);
  bool SeeThrough() const { return m_seeThrough; }

  // The outlines of the lit segments in widget coordinates.
  QPainterPath LitSegments() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Q_INVOKABLE void Changed();  // on the widget's thread: new mask, repaint
  QPainterPath SegmentsFor(const QString& text) const;

  mutable QMutex m_textLock;  // protects m_text: set from the reading thread, read by painting
  QString m_text;
  QColor m_lit{0, 255, 0};
  QColor m_unlit{0, 52, 0};
  QColor m_background{0, 0, 0};
  unsigned m_style = KeepAspect | SoftEdges;
  bool m_seeThrough = false;
};
