#include "ui/widgets/icons.h"

#include <QPixmap>

#include "ui/widgets/background.h"

QIcon ProgramIcon(const QString& name) {
  BackgroundPicture();  // makes sure the resources are registered
  return QIcon(QStringLiteral(":/quorvel/icons/%1.svg").arg(name));
}
