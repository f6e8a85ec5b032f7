// User-facing errors: a modal box with one OK button, captioned with the program's name.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// The program's name: the caption of every message box and the start of the main window's.
inline constexpr char kProgramName[] = "Quorvel";

// Shows text modally and returns when the box is closed.
void ShowMessage(QWidget* parent, const QString& text);

// Tests capture texts instead of showing boxes; nullptr restores the real box.
using MessageSink = std::function<void(QWidget* parent, const QString& text)>;
void SetMessageSink(MessageSink sink);
