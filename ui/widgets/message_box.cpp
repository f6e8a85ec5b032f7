#include "ui/widgets/message_box.h"

#include <QMessageBox>

namespace {
MessageSink& Sink() {
  static MessageSink sink;
  return sink;
}
}  // namespace

void ShowMessage(QWidget* parent, const QString& text) {
  if (Sink()) {
    Sink()(parent, text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProgramName), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

void SetMessageSink(MessageSink sink) {
  Sink() = std::move(sink);
}
