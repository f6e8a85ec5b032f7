// The pale blue sky-and-sea picture that the main window and the answer settings dialog paint
// behind their controls.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QWidget>

// The picture at its own size, 893 x 548 pixels; made once.
const QPixmap& BackgroundPicture();

// Paints the whole picture stretched, smoothly, from the client area's top-left corner to the
// width and height of the outer window (frame and caption included), so its right and bottom
// edges fall outside the client area.
void PaintBackground(QWidget* window, QPainter& painter);
