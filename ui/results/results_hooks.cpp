#include "ui/results/results_hooks.h"

#include <QFileDialog>
#include <QMessageBox>

#include "results/sheets.h"
#include "ui/widgets/message_box.h"

namespace quorvel::ui {

ResultsHooks DefaultResultsHooks() {
  ResultsHooks hooks;
  hooks.confirm = [](QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, kProgramName, question) == QMessageBox::Yes;
  };
  hooks.openFile = [](QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
  };
  hooks.saveFile = [](QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
  };
  hooks.removeSheet = results::RemoveSheet;
  return hooks;
}

}  // namespace quorvel::ui
