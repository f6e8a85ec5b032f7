// Controls keep the fixed numbers of their window's layout; tests find them by these names.
#pragma once

#include <QString>
#include <QWidget>

// Sets the objectName "id<id>" (for example "id1006") and the property "controlId".
void SetControlId(QWidget* widget, int id);

inline QString ControlName(int id) {
  return QStringLiteral("id%1").arg(id);
}
