#include "ui/results/results_hooks.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "results/sheets.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/message_box.h"

namespace quorvel::ui {

ResultsHooks DefaultResultsHooks() {
  ResultsHooks hooks;
  hooks.confirm = [](QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, kProgramName, question) == QMessageBox::Yes;
  };
  hooks.askText = [](QWidget* parent, const QString& question, const QString& text) {
    return QInputDialog::getText(parent, kProgramName, question, QLineEdit::Normal, text);
  };
  // Dialogs that never open the files they list: the book's folder is often among them.
  hooks.openFile = ChooseFileToOpen;
  hooks.saveFile = ChooseFileToSave;
  hooks.removeSheet = results::RemoveSheet;
  return hooks;
}

}  // namespace quorvel::ui
