#include "ui/widgets/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

QRect DialogRect(const QFont& font, int x, int y, int w, int h) {
  const QFontMetrics fm(font);
  // The average width of the Latin letters, as the classic dialog base unit is measured.
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const double charW = fm.horizontalAdvance(letters) / 52.0;
  const double charH = fm.height();
  auto px = [&](int du) { return static_cast<int>(du * charW / 4.0 + 0.5); };
  auto py = [&](int du) { return static_cast<int>(du * charH / 8.0 + 0.5); };
  return QRect(px(x), py(y), px(x + w) - px(x), py(y + h) - py(y));
}

QFont DialogFont(int pointSize) {
  QFont f(QStringLiteral("Sans Serif"), pointSize);
  f.setFamilies({QStringLiteral("Sans Serif"), QStringLiteral("DejaVu Sans"),
                 QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
  return f;
}
