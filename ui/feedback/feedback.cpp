#include "ui/feedback/feedback.h"

#include <QSoundEffect>

#include "ui/feedback/frame_flash.h"

// The resources live in this static library; a program linking it must pull them in once.
static void InitFeedbackResources() {
  Q_INIT_RESOURCE(feedback);
}

namespace quorvel::feedback {

namespace {

constexpr double kVolume = 0.8;

QSoundEffect* MakePlayer(Event event, QObject* parent) {
  auto* player = new QSoundEffect(parent);
  player->setSource(SoundOf(event));
  player->setVolume(kVolume);
  return player;
}

}  // namespace

QUrl SoundOf(Event event) {
  return QUrl(event == Event::kRecorded ? QStringLiteral("qrc:/feedback/sounds/recorded.wav")
                                        : QStringLiteral("qrc:/feedback/sounds/needs_look.wav"));
}

Feedback::Feedback(QObject* parent) : QObject(parent) {
  InitFeedbackResources();
  recorded_ = MakePlayer(Event::kRecorded, this);
  needsLook_ = MakePlayer(Event::kNeedsLook, this);
}

void Feedback::Signal(Event event, QWidget* frame) {
  // QSoundEffect reports a missing device through its status only; nothing to handle here.
  if (sound_ == Sound::kOn) (event == Event::kRecorded ? recorded_ : needsLook_)->play();
  FlashFrame(frame, event == Event::kRecorded ? kRecordedColour : kNeedsLookColour);
}

const QSoundEffect& Feedback::Player(Event event) const {
  return event == Event::kRecorded ? *recorded_ : *needsLook_;
}

}  // namespace quorvel::feedback
