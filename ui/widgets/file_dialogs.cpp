#include "ui/widgets/file_dialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyle>

namespace {

// Icons and type names from what the directory entry says (folder or file, and the name's
// suffix). Qt's own providers ask the MIME database, which opens each file to look at its first
// bytes.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
 public:
  NameOnlyIconProvider()
      : m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
        m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon)),
        m_drive(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon)) {}

  QIcon icon(IconType type) const override {
    switch (type) {
      case Folder:
        return m_folder;
      case File:
        return m_file;
      default:
        return m_drive;
    }
  }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return m_drive;
    return info.isDir() ? m_folder : m_file;
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QCoreApplication::translate("FileDialogs", "文件夹");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QCoreApplication::translate("FileDialogs", "文件") : suffix.toUpper();
  }

 private:
  QIcon m_folder, m_file, m_drive;
};

QString RunDialog(QWidget* parent, const QString& caption, const QString& filter,
                  QFileDialog::AcceptMode mode, const QString& proposed = QString()) {
  // Declared first: the dialog and its file system model use it until they are gone.
  NameOnlyIconProvider icons;
  QFileDialog dialog(parent, caption, QString(), filter);
  // The desktop's own dialogs (GTK, portals) look into files to find their types.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&icons);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

}  // namespace

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& filter) {
  return RunDialog(parent, caption, filter, QFileDialog::AcceptOpen);
}

QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& proposed) {
  return RunDialog(parent, caption, filter, QFileDialog::AcceptSave, proposed);
}
