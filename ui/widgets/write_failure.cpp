#include "ui/widgets/write_failure.h"

#include <QFileInfo>

QString WriteFailure::At(const QString& path) {
  const QFileInfo named(path);
  if (named.isSymLink() && !named.exists()) {
    return tr("%1 是指向一个不存在的文件的链接；请给一个文件名").arg(path);
  }
  const QFileInfo target(named.isSymLink() ? named.symLinkTarget() : path);
  if (target.isDir()) return tr("%1 是一个文件夹；请给一个文件名").arg(path);
  if (target.exists() && !target.isFile()) {
    return tr("%1 不是普通文件（是设备、管道或套接字），没有动它；请给一个文件名").arg(path);
  }
  const QFileInfo folder(target.absolutePath());
  if (!folder.isDir()) return tr("文件夹 %1 不存在").arg(folder.filePath());
  return tr("%1 写不进去（没有写入权限，或磁盘已满），什么也没有写").arg(path);
}
