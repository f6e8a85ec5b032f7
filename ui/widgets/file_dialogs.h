// The program's file dialogs. They list a folder from its directory entries and file names
// only and never open a file in it: closing any descriptor of a file drops every POSIX lock the
// process holds on it, and the results book's SQLite locks (on the book, its -wal and its -shm)
// must stay where SQLite put them while the book is open.
#pragma once

#include <QString>

class QWidget;

// A file to read, or empty when the user cancelled. filter: Qt's name filter, e.g.
// "Pictures (*.jpg *.jpeg)".
QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& filter);
// A file to write (the dialog asks before replacing one), or empty when the user cancelled.
// proposed: the name the dialog starts with (a file name, or a path), empty for none.
QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& proposed = QString());
