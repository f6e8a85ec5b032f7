// The program's pictures, drawn by us and kept in the resources.
#pragma once

#include <QIcon>
#include <QString>

// name: "app", "bubble", "info", "landscape", "pencil", "arrow".
QIcon ProgramIcon(const QString& name);
