#include "ui/results/results_hooks.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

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
  // The book keeps every record for good; until it can take one out, removing says so.
  hooks.removeSheet = [](results::Book&, int64_t, std::string* error) {
    if (error) {
      *error = QCoreApplication::translate("ResultsWindow", "成绩册还不能删除记录。").toStdString();
    }
    return false;
  };
  return hooks;
}

}  // namespace quorvel::ui
