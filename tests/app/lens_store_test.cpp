// The lenses kept per camera in a settings file of a temporary folder: what one run learns and
// saves, a later run (a new QSettings on the same file) loads, for that camera on that port only.
#include "app/lens_store.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/camera_lens.h"
#include "engine/lens_estimate.h"
#include "engine/testing/lens_squares.h"

using quorvel::CameraIdentity;
using quorvel::LensModel;
using quorvel::LensStore;

namespace {

const cv::Size kFrame(640, 480);

LensModel Lens(double lambda, double lambda2 = 0.0, cv::Size picture = kFrame) {
  LensModel lens = quorvel::IdealLens(picture);
  lens.lambda = lambda;
  lens.lambda2 = lambda2;
  return lens;
}

// A located pass of a square drawn through `lens`, at a place that changes with i.
quorvel::SquareSides PassThrough(const LensModel& lens, int i) {
  namespace syn = quorvel::synthetic;
  quorvel::SquareSides sides = syn::ThroughLens(
      syn::IdealSquareSides({{290.0 + 15 * (i % 4), 230.0 + 8 * (i % 3)}, 440, 330, 1, 0}), lens);
  syn::AddTracingNoise(sides, 0.2, i);
  return sides;
}

}  // namespace

class LensStoreTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString File() const { return dir_.filePath("quorvel.conf"); }

 private slots:
  void init() { QFile::remove(File()); }

  void savedLensIsThereForALaterRun() {
    const CameraIdentity camera{"HD Pro Webcam C920", "usb-0000:00:14.0-2"};
    {
      QSettings settings(File(), QSettings::IniFormat);
      LensStore(&settings).Save(camera, kFrame, Lens(-0.27), 17);
    }
    // The file says whose lens it is and what it is.
    QFile file(File());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("camera=HD Pro Webcam C920"), text.constData());
    QVERIFY2(text.contains("bus=usb-0000:00:14.0-2"), text.constData());
    QVERIFY2(text.contains("lambda=-0.27"), text.constData());
    QSettings later(File(), QSettings::IniFormat);
    const auto stored = LensStore(&later).Load(camera, kFrame);
    QVERIFY(stored.has_value());
    QCOMPARE(stored->lens.lambda, -0.27);
    QCOMPARE(stored->lens.lambda2, 0.0);
    QCOMPARE(stored->passes, 17);
    QCOMPARE(stored->lens.centre, quorvel::IdealLens(kFrame).centre);
    QCOMPARE(stored->lens.norm, 400.0);
  }

  // Name and bus path together pick the camera: the same model on another port, another camera
  // on this port, and names and paths that would run together if they were simply joined.
  void cameraIsKnownByNameAndBusPath() {
    QSettings settings(File(), QSettings::IniFormat);
    LensStore store(&settings);
    const CameraIdentity wide{"USB 2.0 Camera: HD/wide", "usb-0000:00:14.0-1"};
    const CameraIdentity joined{"a@b", "c"}, split{"a", "b@c"};
    store.Save(wide, kFrame, Lens(-0.45, 0.12), 30);
    store.Save(joined, kFrame, Lens(-0.1), 5);
    store.Save(split, kFrame, Lens(-0.2), 6);
    store.Save({"摄像头", ""}, kFrame, Lens(0.03), 8);
    const CameraIdentity notUtf8{std::string("cam\xff\xfe", 5), "usb-2"};
    store.Save(notUtf8, kFrame, Lens(-0.05), 4);

    QCOMPARE(store.Load(wide, kFrame)->lens.lambda2, 0.12);
    QVERIFY(!store.Load({wide.name, "usb-0000:00:14.0-3"}, kFrame));
    QVERIFY(!store.Load({"USB 2.0 Camera", wide.busPath}, kFrame));
    QCOMPARE(store.Load(joined, kFrame)->lens.lambda, -0.1);
    QCOMPARE(store.Load(split, kFrame)->lens.lambda, -0.2);
    QCOMPARE(store.Load({"摄像头", ""}, kFrame)->lens.lambda, 0.03);
    QCOMPARE(store.Load(notUtf8, kFrame)->lens.lambda, -0.05);
    QVERIFY(!store.Load({"cam", "usb-2"}, kFrame));
  }

  // A wide-angle lens learnt in OpenCV's radial form comes back in that form; one of the division
  // model (kept without the key) in that one.
  void lensFormIsKept() {
    QSettings settings(File(), QSettings::IniFormat);
    LensStore store(&settings);
    const CameraIdentity wide{"wide", "usb-1"}, everyday{"everyday", "usb-2"};
    LensModel polynomial = Lens(-0.376, 0.117);
    polynomial.form = quorvel::LensForm::kPolynomial;
    store.Save(wide, kFrame, polynomial, 20);
    store.Save(everyday, kFrame, Lens(-0.05), 20);
    const std::optional<quorvel::StoredLens> a = store.Load(wide, kFrame),
                                             b = store.Load(everyday, kFrame);
    QVERIFY(a && b);
    QCOMPARE(a->lens.form, quorvel::LensForm::kPolynomial);
    QCOMPARE(a->lens.lambda, -0.376);
    QCOMPARE(a->lens.lambda2, 0.117);
    QCOMPARE(b->lens.form, quorvel::LensForm::kDivision);
  }

  // lambda is in half diagonals: the same camera at another size of the same shape keeps it, at
  // another shape (a cropping mode) it is learnt anew.
  void lensFollowsThePictureSizeOfTheSameShape() {
    QSettings settings(File(), QSettings::IniFormat);
    LensStore store(&settings);
    const CameraIdentity camera{"cam", "usb-1"};
    store.Save(camera, kFrame, Lens(-0.3), 9);
    const auto bigger = store.Load(camera, {1280, 960});
    QVERIFY(bigger.has_value());
    QCOMPARE(bigger->lens.lambda, -0.3);
    QCOMPARE(bigger->lens.norm, 800.0);
    QCOMPARE(bigger->lens.centre, cv::Point2d(639.5, 479.5));
    QVERIFY(!store.Load(camera, {1280, 720}));
  }

  // A distortion centre off the middle is kept in half diagonals: it follows the picture's size.
  void centreOffTheMiddleIsKept() {
    QSettings settings(File(), QSettings::IniFormat);
    LensStore store(&settings);
    const CameraIdentity camera{"cam", "usb-4"};
    LensModel lens = Lens(-0.3, 0.05);
    lens.centre += cv::Point2d(12, -8);
    store.Save(camera, kFrame, lens, 20);
    const auto same = store.Load(camera, kFrame);
    QVERIFY(same.has_value());
    QVERIFY(cv::norm(same->lens.centre - lens.centre) < 1e-9);
    const auto bigger = store.Load(camera, {1280, 960});
    QVERIFY(bigger.has_value());
    QVERIFY(cv::norm(bigger->lens.centre - cv::Point2d(639.5 + 24, 479.5 - 16)) < 1e-9);
    // A centre at the middle writes no offset.
    store.Save(camera, kFrame, Lens(-0.3), 20);
    settings.sync();
    QFile file(File());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("centreX"));
  }

  void saveReplacesAndForgetRemoves() {
    QSettings settings(File(), QSettings::IniFormat);
    LensStore store(&settings);
    const CameraIdentity camera{"cam", "usb-1"};
    store.Save(camera, kFrame, Lens(-0.3, 0.1), 9);
    store.Save(camera, kFrame, Lens(-0.25), 32);
    QCOMPARE(store.Load(camera, kFrame)->lens.lambda, -0.25);
    QCOMPARE(store.Load(camera, kFrame)->lens.lambda2, 0.0);
    QCOMPARE(store.Load(camera, kFrame)->passes, 32);
    store.Forget(camera);
    QVERIFY(!store.Load(camera, kFrame));
  }

  // A settings file edited by hand: what is not a webcam's lens is not loaded.
  void valuesThatAreNoLensAreNotLoaded_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("lambda not a number") << "lambda"
                                         << "barrel";
    QTest::newRow("lambda far beyond a lens") << "lambda"
                                              << "-7";
    QTest::newRow("lambda NaN") << "lambda"
                                << "nan";
    QTest::newRow("lambda2 beyond a lens") << "lambda2"
                                           << "40";
    QTest::newRow("no passes") << "passes"
                               << "0";
    QTest::newRow("width missing") << "width"
                                   << "";
    QTest::newRow("height negative") << "height"
                                     << "-480";
    QTest::newRow("centre far off the middle") << "centreX"
                                               << "0.6";
    QTest::newRow("centre not a number") << "centreY"
                                         << "middle";
    QTest::newRow("form of no lens model") << "form"
                                           << "fisheye";
  }
  void valuesThatAreNoLensAreNotLoaded() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QSettings settings(File(), QSettings::IniFormat);
    LensStore store(&settings);
    const CameraIdentity camera{"cam", "usb-1"};
    store.Save(camera, kFrame, Lens(-0.3), 9);
    QVERIFY(store.Load(camera, kFrame).has_value());
    settings.beginGroup("lenses");
    const QString group = settings.childGroups().value(0);
    settings.endGroup();
    const QString path = "lenses/" + group + "/" + key;
    if (value.isEmpty()) {
      settings.remove(path);
    } else {
      settings.setValue(path, value);
    }
    QVERIFY(!store.Load(camera, kFrame));
  }

  // Runs with one camera: the first learns the lens and keeps it; the next starts corrected
  // before its first pass; a run that counts no pass of its own writes nothing.
  void aLaterRunStartsCorrected() {
    namespace syn = quorvel::synthetic;
    const CameraIdentity camera{"cam", "usb-0000:00:1d.0-1.2"};
    const quorvel::SquareSides still =
        syn::ThroughLens(syn::IdealSquareSides({{310, 245}, 430, 320, 2, 0.04}), Lens(-0.22));
    LensModel learnt;
    {
      QSettings settings(File(), QSettings::IniFormat);
      LensStore store(&settings);
      quorvel::CameraLens run(store, camera, kFrame);
      QVERIFY(!run.Corrected());
      QVERIFY(run.Lens().IsIdeal());
      int changes = 0;
      for (int i = 0; i < 10; ++i) changes += run.AddPass(PassThrough(Lens(-0.22), i));
      QVERIFY(run.Corrected());
      // What is kept is the learner's latest; the lens in use follows it to within 0.1 px.
      learnt = run.Learner().Lens();
      // The lens learnt straightens the 4.6 px bowing of a square's sides through that lens.
      QVERIFY(quorvel::LargestBowing(still, quorvel::IdealLens(kFrame)) > 4.0);
      QVERIFY2(quorvel::LargestBowing(still, run.Lens()) < 0.05,
               qPrintable(QString::number(quorvel::LargestBowing(still, run.Lens()))));
      // The lens appears once, then moves by less than a tenth of a pixel at the corners.
      QVERIFY2(changes >= 1 && changes <= 3, qPrintable(QString::number(changes)));
      QVERIFY(run.Keep(store));
    }
    QSettings settings(File(), QSettings::IniFormat);
    LensStore store(&settings);
    quorvel::CameraLens next(store, camera, kFrame);
    QVERIFY(next.Corrected());
    QCOMPARE(next.Lens().lambda, learnt.lambda);
    QCOMPARE(next.Lens().lambda2, learnt.lambda2);
    QCOMPARE(next.Learner().Passes(), 10);
    store.Forget(camera);
    QVERIFY(!next.Keep(store));
    QVERIFY(!store.Load(camera, kFrame));

    // Another camera on another port starts uncorrected.
    quorvel::CameraLens other(store, {"cam", "usb-0000:00:1d.0-1.3"}, kFrame);
    QVERIFY(!other.Corrected());
  }

  // A lens kept from before counts as at most kSeedPasses passes: a run whose passes all show
  // another lens (the camera's focus changed) takes over soon, and keeps the new lens.
  void aRunTakesOverFromAnOutdatedLens() {
    const CameraIdentity camera{"cam", "usb-3"};
    QSettings settings(File(), QSettings::IniFormat);
    LensStore store(&settings);
    store.Save(camera, kFrame, Lens(-0.4), 32);
    quorvel::CameraLens run(store, camera, kFrame);
    QCOMPARE(run.Lens().lambda, -0.4);
    int passes = 0;
    while (std::abs(run.Lens().lambda + 0.1) > 0.01 && passes < 40) {
      run.AddPass(PassThrough(Lens(-0.1), passes++));
    }
    QVERIFY2(passes <= quorvel::CameraLens::kSeedPasses + 1, qPrintable(QString::number(passes)));
    QVERIFY(run.Keep(store));
    QVERIFY(std::abs(store.Load(camera, kFrame)->lens.lambda + 0.1) < 0.01);
  }
};

QTEST_GUILESS_MAIN(LensStoreTest)
#include "lens_store_test.moc"
