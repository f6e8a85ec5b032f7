// Why a file the program writes (an export, a key file) could not be written at a path, in the
// window's language: found from what stands at the path, since the writers never replace a
// folder, a device or a pipe and need a folder that exists.
#pragma once

#include <QCoreApplication>
#include <QString>

class WriteFailure {
  Q_DECLARE_TR_FUNCTIONS(WriteFailure)

 public:
  static QString At(const QString& path);
};
