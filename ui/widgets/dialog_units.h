// Window layouts are given in dialog units of the dialog's font; these turn them into pixels.
#pragma once

#include <QFont>
#include <QRect>

// x units are a quarter of the font's average character width, y units an eighth of its height.
QRect DialogRect(const QFont& font, int x, int y, int w, int h);

// The font both dialogs lay out with: the default sans face with a CJK fallback, in points.
QFont DialogFont(int pointSize);
