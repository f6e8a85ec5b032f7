// What went wrong loading an answer-key file, worded in the window's language for its message.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "template/answer_key.h"

class KeyFileText {
  Q_DECLARE_TR_FUNCTIONS(KeyFileText)

 public:
  // The problem with the file named fileName, with its line where it has one.
  static QString Describe(const QString& fileName, const quorvel::KeyFileError& error);

  // What is wrong with the forms of a key file (KeyFileProblem::kForms).
  static QString FormsText(const quorvel::KeyFileError& error);
};
