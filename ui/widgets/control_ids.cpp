#include "ui/widgets/control_ids.h"

#include <QVariant>

void SetControlId(QWidget* widget, int id) {
  widget->setObjectName(ControlName(id));
  widget->setProperty("controlId", id);
}
