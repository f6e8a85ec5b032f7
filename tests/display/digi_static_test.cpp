#include <QApplication>
#include <QImage>
#include <QTest>

#include "ui/display/digi_static.h"

namespace {

// Counts paint events the widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A red display on a white parent, set up as the main window does.
struct Fixture {
  QWidget parent;
  CDigiStatic* display;
  Fixture() {
    parent.resize(300, 140);
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::white);
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    display = new CDigiStatic(&parent);
    display->setGeometry(10, 10, 240, 110);
    display->SetSegmentColors(QColor(255, 0, 0), QColor(52, 0, 0));
    display->SetDisplayText("0.0");
    display->m_seeThrough = true;
    display->ChangeDigitStyle(0, CDigiStatic::SmoothSegments);
    display->ChangeDigitStyle(CDigiStatic::FourteenSegments, 0);
    display->ChangeDigitStyle(0, CDigiStatic::KeepAspect);
    display->ChangeDigitStyle(0, CDigiStatic::HideUnlit);
  }
  QImage Grab() { return parent.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

}  // namespace

class DigiStaticTest : public QObject {
  Q_OBJECT
 private slots:
  void styleBitsAfterSetUp() {
    Fixture f;
    QCOMPARE(f.display->DigitStyle(), 29u);
    QCOMPARE(f.display->ChangeDigitStyle(CDigiStatic::KeepAspect, CDigiStatic::KeepAspect), 0);
    QCOMPARE(f.display->DigitStyle(), 29u);
  }

  void showsRedSegmentsAndBackgroundBetween() {
    Fixture f;
    f.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    const QImage img = f.Grab();
    int red = 0, darkRed = 0, white = 0;
    for (int y = 10; y < 120; ++y) {
      for (int x = 10; x < 250; ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
        if (c == QColor(52, 0, 0)) ++darkRed;
        if (c == Qt::white) ++white;
      }
    }
    QVERIFY(red > 500);      // "0.0" is lit
    QCOMPARE(darkRed, 0);    // unlit segments are hidden
    QVERIFY(white > 10000);  // the parent shows through everywhere else
    QCOMPARE(img.pixelColor(11, 11), QColor(Qt::white));
  }

  void keepsAspectAndCentres_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("units");  // sum of cell widths
    QTest::newRow("0.0") << "0.0" << 49.0 + 18 + 49;
    QTest::newRow("87.5") << "87.5" << 49.0 * 3 + 18;
    QTest::newRow("100.0") << "100.0" << 49.0 * 4 + 18;
  }
  void keepsAspectAndCentres() {
    QFETCH(QString, text);
    QFETCH(double, units);
    Fixture f;
    f.display->SetDisplayText(text);
    const QRectF box = f.display->LitSegments().boundingRect();
    const double scale = std::min(240.0 / units, 110.0 / 83.0);
    // Centred horizontally and vertically within the cell margins of the segment layout.
    QVERIFY(box.left() >= (240 - units * scale) / 2 - 0.01);
    QVERIFY(box.right() <= 240 - (240 - units * scale) / 2 + 0.01);
    QVERIFY(std::abs((box.top() + box.bottom()) / 2 - 55.0) < 3.0);
    QVERIFY(box.width() <= 240 && box.height() <= 110);
  }

  void sameTextDoesNotRepaint() {
    Fixture f;
    f.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    PaintCounter counter;
    f.display->installEventFilter(&counter);
    f.display->SetDisplayText("87.5");
    QTRY_VERIFY(counter.paints > 0);
    const int after = counter.paints;
    f.display->SetDisplayText("87.5");
    QTest::qWait(50);
    QCOMPARE(counter.paints, after);
    QCOMPARE(f.display->DisplayText(), QString("87.5"));
  }

  void textFromAnotherThreadIsHandedOver() {
    Fixture f;
    f.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    std::unique_ptr<QThread> t(QThread::create([&] { f.display->SetDisplayText("42.0"); }));
    t->start();
    QVERIFY(t->wait(5000));
    QCOMPARE(f.display->DisplayText(), QString("42.0"));
    QTRY_VERIFY(f.display->mask().boundingRect().width() > 50);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  DigiStaticTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "digi_static_test.moc"
