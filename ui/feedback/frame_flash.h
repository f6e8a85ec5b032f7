// A coloured frame drawn over a widget for a moment: green when a sheet was recorded, amber when
// one needs a look. The frame is a child of the widget that lets every click through and goes
// away by itself.
#pragma once

#include <QColor>
#include <QWidget>

namespace quorvel::feedback {

inline const QColor kRecordedColour(0x2e, 0xa0, 0x43);
inline const QColor kNeedsLookColour(0xf0, 0xa0, 0x20);
inline constexpr int kFlashMs = 600;
inline constexpr int kFrameWidth = 4;

// The frame over `target` (kFrameWidth pixels along its edges) for `ms` milliseconds. A second
// flash on the same widget replaces the first. Returns the frame (owned by target), or nullptr
// when target is null.
QWidget* FlashFrame(QWidget* target, const QColor& colour, int ms = kFlashMs);

}  // namespace quorvel::feedback
