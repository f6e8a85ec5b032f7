// The feedback piece: the frame a widget gets for a moment in the event's colour, gone after
// its time; and two different sounds that are real WAV files, played without an error even
// where there is no audio device.
#include <QFile>
#include <QSoundEffect>
#include <QTest>
#include <QWidget>

#include "ui/feedback/feedback.h"
#include "ui/feedback/frame_flash.h"

using namespace quorvel::feedback;

namespace {

constexpr int kSide = 200;

QByteArray Resource(const QUrl& url) {
  QFile f(QStringLiteral(":") + url.path());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class FeedbackTest : public QObject {
  Q_OBJECT

 private slots:
  void frameShowsTheColourForAMoment_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<QColor>("colour");
    QTest::addRow("recorded") << int(Event::kRecorded) << kRecordedColour;
    QTest::addRow("needs a look") << int(Event::kNeedsLook) << kNeedsLookColour;
  }
  void frameShowsTheColourForAMoment() {
    QFETCH(int, event);
    QFETCH(QColor, colour);
    QWidget target;
    target.resize(kSide, kSide);
    target.setStyleSheet(QStringLiteral("background: white"));
    target.show();
    Feedback feedback;
    feedback.SetSound(Sound::kOff);
    feedback.Signal(static_cast<Event>(event), &target);
    const QImage on = target.grab().toImage();
    QCOMPARE(on.pixelColor(1, kSide / 2), colour);
    QCOMPARE(on.pixelColor(kSide / 2, kSide - 2), colour);
    QCOMPARE(on.pixelColor(kSide / 2, kSide / 2), QColor(Qt::white));
    QTest::qWait(kFlashMs + 200);
    const QImage off = target.grab().toImage();
    QCOMPARE(off.pixelColor(1, kSide / 2), QColor(Qt::white));
  }

  void frameFollowsTheWidgetsSize() {
    QWidget target;
    target.resize(kSide, kSide);
    target.show();
    QWidget* frame = FlashFrame(&target, kRecordedColour);
    target.resize(2 * kSide, kSide);
    QCOMPARE(frame->geometry(), target.rect());
    QCOMPARE(FlashFrame(nullptr, kRecordedColour), nullptr);
  }

  void soundsAreTwoDifferentWavFiles() {
    const QByteArray recorded = Resource(SoundOf(Event::kRecorded));
    const QByteArray look = Resource(SoundOf(Event::kNeedsLook));
    for (const QByteArray& wav : {recorded, look}) {
      QVERIFY(wav.size() > 1000);
      QVERIFY(wav.startsWith("RIFF"));
      QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
    }
    QVERIFY(recorded != look);
    Feedback feedback;
    QCOMPARE(feedback.Player(Event::kRecorded).source(), SoundOf(Event::kRecorded));
    QCOMPARE(feedback.Player(Event::kNeedsLook).source(), SoundOf(Event::kNeedsLook));
  }

  void playingWithoutADeviceIsQuiet() {
    Feedback feedback;
    QWidget target;
    target.resize(kSide, kSide);
    feedback.Signal(Event::kRecorded, &target);
    feedback.Signal(Event::kNeedsLook, nullptr);
    QTest::qWait(100);  // let the players load and try their device
    QVERIFY(feedback.sound() == Sound::kOn);
  }
};

int RunFeedbackTest(int argc, char** argv) {
  FeedbackTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "feedback_test.moc"
