// User-facing errors: a modal box with one OK button, captioned with the program's name.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// Shows text modally and returns when the box is closed.
void ShowMessage(QWidget* parent, const QString& text);

// Tests capture texts instead of showing boxes; nullptr restores the real box.
using MessageSink = std::function<void(QWidget* parent, const QString& text)>;
void SetMessageSink(MessageSink sink);
