#include "app/lens_store.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <cmath>

namespace quorvel {
namespace {

// Lambdas beyond these are no lens a webcam has: a value edited by hand, or a fault.
constexpr double kLambdaLimit = 1.0;
constexpr double kLambda2Limit = 2.0;
// The distortion centre's offset from the picture's centre, in half diagonals: a principal point
// lies within a few percent of the middle.
constexpr double kOffsetLimit = 0.25;

// One settings group per camera under "lenses", named by a hash of name and bus path (which may
// hold any bytes, '/' among them, a group separator to QSettings); the group holds both, so that
// the file tells whose lens it is and a lookup checks that it found the camera asked for.
QString GroupOf(const CameraIdentity& camera) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  hash.addData(QByteArray::fromStdString(camera.name));
  hash.addData(QByteArray(1, '\0'));
  hash.addData(QByteArray::fromStdString(camera.busPath));
  return QStringLiteral("lenses/") + QString::fromLatin1(hash.result().toHex().left(16));
}

// Names as text where they are UTF-8 (readable in the file), as bytes where they are not.
QVariant AsValue(const std::string& bytes) {
  const QByteArray raw = QByteArray::fromStdString(bytes);
  const QString text = QString::fromUtf8(raw);
  if (text.toUtf8() == raw) return text;
  return raw;
}

std::string FromValue(const QVariant& value) {
  return value.toByteArray().toStdString();
}

}  // namespace

LensStore::LensStore(QSettings* settings)
    : owned_(settings ? nullptr : std::make_unique<QSettings>()),
      settings_(settings ? *settings : *owned_) {}

LensStore::~LensStore() = default;

std::optional<StoredLens> LensStore::Load(const CameraIdentity& camera, cv::Size picture) const {
  settings_.beginGroup(GroupOf(camera));
  bool okLambda = false, okLambda2 = false, okWidth = false, okHeight = false, okPasses = false;
  const double lambda = settings_.value("lambda").toDouble(&okLambda);
  const double lambda2 = settings_.value("lambda2", 0.0).toDouble(&okLambda2);
  const int width = settings_.value("width").toInt(&okWidth);
  const int height = settings_.value("height").toInt(&okHeight);
  const int passes = settings_.value("passes").toInt(&okPasses);
  bool okX = false, okY = false;
  const double offsetX = settings_.value("centreX", 0.0).toDouble(&okX);
  const double offsetY = settings_.value("centreY", 0.0).toDouble(&okY);
  const QString form = settings_.value("form", QStringLiteral("division")).toString();
  const bool same = FromValue(settings_.value("camera")) == camera.name &&
                    FromValue(settings_.value("bus")) == camera.busPath;
  settings_.endGroup();
  if (!same || !(okLambda && okLambda2 && okWidth && okHeight && okPasses && okX && okY)) {
    return std::nullopt;
  }
  if (form != QStringLiteral("division") && form != QStringLiteral("polynomial")) {
    return std::nullopt;
  }
  if (!(std::abs(offsetX) <= kOffsetLimit && std::abs(offsetY) <= kOffsetLimit)) {
    return std::nullopt;
  }
  if (!(std::abs(lambda) <= kLambdaLimit && std::abs(lambda2) <= kLambda2Limit) || width <= 0 ||
      height <= 0 || passes <= 0 || picture.width <= 0 || picture.height <= 0) {
    return std::nullopt;
  }
  if (static_cast<long long>(width) * picture.height !=
      static_cast<long long>(height) * picture.width) {
    return std::nullopt;
  }
  StoredLens stored;
  stored.lens = IdealLens(picture);
  stored.lens.lambda = lambda;
  stored.lens.lambda2 = lambda2;
  if (form == QStringLiteral("polynomial")) stored.lens.form = LensForm::kPolynomial;
  stored.lens.centre += cv::Point2d(offsetX, offsetY) * stored.lens.norm;
  stored.passes = passes;
  return stored;
}

void LensStore::Save(const CameraIdentity& camera, cv::Size picture, const LensModel& lens,
                     int passes) {
  settings_.remove(GroupOf(camera));
  settings_.beginGroup(GroupOf(camera));
  settings_.setValue("camera", AsValue(camera.name));
  settings_.setValue("bus", AsValue(camera.busPath));
  settings_.setValue("lambda", lens.lambda);
  if (lens.lambda2 != 0.0) settings_.setValue("lambda2", lens.lambda2);
  // OpenCV's radial form (calib3d's k1, k2 at a focal length of the half diagonal); a lens kept
  // without the key is of the division model.
  if (lens.form == LensForm::kPolynomial) settings_.setValue("form", QStringLiteral("polynomial"));
  // The centre's offset in half diagonals, so that it scales with the picture.
  const cv::Point2d offset = (lens.centre - IdealLens(picture).centre) / lens.norm;
  if (offset != cv::Point2d()) {
    settings_.setValue("centreX", offset.x);
    settings_.setValue("centreY", offset.y);
  }
  settings_.setValue("width", picture.width);
  settings_.setValue("height", picture.height);
  settings_.setValue("passes", passes);
  settings_.endGroup();
}

void LensStore::Forget(const CameraIdentity& camera) {
  settings_.remove(GroupOf(camera));
}

}  // namespace quorvel
