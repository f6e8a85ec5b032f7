#include <QApplication>
#include <QImage>
#include <QTest>

#include "ui/display/digi_static.h"

namespace {

// The common seven-segment patterns: the segments each character lights.
//    a
//  f   b
//    g
//  e   c
//    d
struct Pattern {
  char ch;
  const char* segments;
};
constexpr Pattern kSevenSegments[] = {
    {'0', "abcdef"}, {'1', "bc"},  {'2', "abdeg"},   {'3', "abcdg"},  {'4', "bcfg"}, {'5', "acdfg"},
    {'6', "acdefg"}, {'7', "abc"}, {'8', "abcdefg"}, {'9', "abcdfg"}, {'-', "g"},    {' ', ""},
};
QString StandardSegments(QChar ch) {
  for (const Pattern& p : kSevenSegments) {
    if (ch == QLatin1Char(p.ch)) return QString::fromLatin1(p.segments);
  }
  qFatal("no pattern for '%c'", ch.toLatin1());
}

// The display's cells: a digit (also ' ' and '-') 49 units wide, '.' and ':' 18, every cell 83
// high; one scale for both axes and the text centred in the widget.
constexpr double kDigitUnits = 49.0;
constexpr double kNarrowUnits = 18.0;
constexpr double kHeightUnits = 83.0;
bool IsNarrow(QChar ch) {
  return ch == '.' || ch == ':';
}
QList<QRectF> CellBoxes(const QString& text, QSizeF size) {
  double units = 0;
  for (QChar ch : text) units += IsNarrow(ch) ? kNarrowUnits : kDigitUnits;
  const double scale = std::min(size.width() / units, size.height() / kHeightUnits);
  double left = (size.width() - units * scale) / 2;
  const double top = (size.height() - kHeightUnits * scale) / 2;
  QList<QRectF> boxes;
  for (QChar ch : text) {
    const double width = (IsNarrow(ch) ? kNarrowUnits : kDigitUnits) * scale;
    boxes.append(QRectF(left, top, width, kHeightUnits * scale));
    left += width;
  }
  return boxes;
}

bool IsRed(QColor c) {
  return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// Centres of the runs of red pixels met on the way from `from` to `to` (along one axis).
QList<double> RedRuns(const QImage& img, QPointF from, QPointF to) {
  const bool horizontal = from.y() == to.y();
  const int start = int(horizontal ? from.x() : from.y());
  const int end = int(horizontal ? to.x() : to.y());
  QList<double> centres;
  int runStart = -1;
  for (int i = start; i <= end + 1; ++i) {
    const QPoint p = horizontal ? QPoint(i, int(from.y())) : QPoint(int(from.x()), i);
    const bool red = i <= end && img.valid(p) && IsRed(img.pixelColor(p));
    if (red && runStart < 0) runStart = i;
    if (!red && runStart >= 0) {
      centres.append((runStart + i - 1) / 2.0);
      runStart = -1;
    }
  }
  return centres;
}

// Where the segments a to g of a digit cell lie, found on an "8" rendered in that cell: the three
// horizontal bars on the cell's vertical centre line, the upright bars on the lines halfway
// between them.
struct SegmentSpots {
  QPointF spot[7];  // a to g
  bool found = false;
};
SegmentSpots FindSegments(const QImage& eights, const QRectF& cell) {
  SegmentSpots s;
  const double cx = cell.center().x();
  const QList<double> bars = RedRuns(eights, {cx, cell.top()}, {cx, cell.bottom()});
  if (bars.size() != 3) return s;
  const double upper = (bars[0] + bars[1]) / 2;
  const double lower = (bars[1] + bars[2]) / 2;
  const QList<double> up = RedRuns(eights, {cell.left(), upper}, {cell.right(), upper});
  const QList<double> low = RedRuns(eights, {cell.left(), lower}, {cell.right(), lower});
  if (up.size() != 2 || low.size() != 2) return s;
  s.spot[0] = {cx, bars[0]};    // a
  s.spot[1] = {up[1], upper};   // b
  s.spot[2] = {low[1], lower};  // c
  s.spot[3] = {cx, bars[2]};    // d
  s.spot[4] = {low[0], lower};  // e
  s.spot[5] = {up[0], upper};   // f
  s.spot[6] = {cx, bars[1]};    // g
  s.found = true;
  return s;
}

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
    display->SetSeeThrough(true);
    display->ChangeDigitStyle(0, CDigiStatic::SmoothSegments);
    display->ChangeDigitStyle(CDigiStatic::FourteenSegments, 0);
    display->ChangeDigitStyle(0, CDigiStatic::KeepAspect);
    display->ChangeDigitStyle(0, CDigiStatic::HideUnlit);
  }
  QImage Grab() { return parent.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // The display's part of the parent's picture, in the display's coordinates.
  QImage GrabDisplay() { return Grab().copy(display->geometry()); }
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

  // Every character lights exactly its segments of the common pattern, each at its place in its
  // own cell; unlit segments are hidden, or drawn in the unlit colour when HideUnlit is off. A
  // '.' is a dot at the foot of its narrow cell.
  void digitsShowTheirSegments_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hideUnlit");
    for (const char* text : {"0123456789", " -.8"}) {
      QTest::addRow("%s, unlit hidden", text) << QString(text) << true;
      QTest::addRow("%s, unlit shown", text) << QString(text) << false;
    }
  }
  void digitsShowTheirSegments() {
    QFETCH(QString, text);
    QFETCH(bool, hideUnlit);
    Fixture f;
    f.parent.resize(620, 140);
    f.display->setGeometry(10, 10, 600, 120);
    if (!hideUnlit) f.display->ChangeDigitStyle(CDigiStatic::HideUnlit, 0);
    f.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    const QList<QRectF> cells = CellBoxes(text, f.display->size());

    // The same cells, every digit cell an "8", show where each segment lies.
    QString eights = text;
    for (QChar& ch : eights) {
      if (!IsNarrow(ch)) ch = '8';
    }
    f.display->SetDisplayText(eights);
    const QImage eightsImage = f.GrabDisplay();
    f.display->SetDisplayText(text);
    const QImage image = f.GrabDisplay();

    const QColor unlitShade = hideUnlit ? QColor(Qt::white) : QColor(52, 0, 0);
    double footRow = -1;  // the row of the segments d, where a decimal point sits
    double middleRow = -1;
    for (int i = 0; i < text.size(); ++i) {
      if (IsNarrow(text[i])) continue;
      const SegmentSpots s = FindSegments(eightsImage, cells[i]);
      QVERIFY2(s.found, qPrintable(QString("no eight in cell %1").arg(i)));
      footRow = s.spot[3].y();
      middleRow = s.spot[6].y();
      QString lit, wrongUnlit;
      for (int k = 0; k < 7; ++k) {
        const QColor c = image.pixelColor(s.spot[k].toPoint());
        if (IsRed(c)) {
          lit += QChar('a' + k);
        } else if (c != unlitShade) {
          wrongUnlit += QChar('a' + k);
        }
      }
      QCOMPARE(QString("'%1': %2").arg(text[i], lit),
               QString("'%1': %2").arg(text[i], StandardSegments(text[i])));
      QCOMPARE(wrongUnlit, QString());
    }
    for (int i = 0; i < text.size(); ++i) {
      if (!IsNarrow(text[i])) continue;
      const double cx = cells[i].center().x();
      QVERIFY2(IsRed(image.pixelColor(QPointF(cx, footRow).toPoint())), "no decimal point");
      QVERIFY(!IsRed(image.pixelColor(QPointF(cx, middleRow).toPoint())));
      QVERIFY(!IsRed(image.pixelColor(QPointF(cx, cells[i].top() + 2).toPoint())));
    }
  }

  // See-through takes effect when it is set, also as the last setting: between the segments the
  // parent shows and takes the clicks. Set off again, the display fills its background and takes
  // every click.
  void seeThroughAppliesAtOnce() {
    Fixture f;
    f.display->SetSeeThrough(false);
    f.display->SetDisplayText("8");
    f.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.parent));
    // The middle bar of the "8" crosses the cell's centre; the upper hole lies a quarter down.
    const QRectF cell = CellBoxes("8", f.display->size())[0].translated(f.display->pos());
    const QPoint bar = cell.center().toPoint();
    const QPoint hole = QPointF(cell.center().x(), cell.top() + cell.height() / 4).toPoint();
    QCOMPARE(f.parent.childAt(hole), f.display);
    QCOMPARE(f.Grab().pixelColor(hole), QColor(Qt::black));

    f.display->SetSeeThrough(true);  // the last setting
    QVERIFY(f.display->SeeThrough());
    QCOMPARE(f.parent.childAt(bar), f.display);
    QVERIFY(f.parent.childAt(hole) == nullptr);  // the parent's own place
    QCOMPARE(f.Grab().pixelColor(hole), QColor(Qt::white));
    QVERIFY(IsRed(f.Grab().pixelColor(bar)));

    f.display->SetSeeThrough(false);
    QCOMPARE(f.parent.childAt(hole), f.display);
    QCOMPARE(f.Grab().pixelColor(hole), QColor(Qt::black));
    QVERIFY(IsRed(f.Grab().pixelColor(bar)));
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
