// The signals a teacher gets while sheets are graded: a short chime and a green frame when a
// sheet was recorded, two low beeps and an amber frame when one waits for a look. Without an
// audio device the sounds stay silent; that is never an error.
#pragma once

#include <QObject>
#include <QUrl>

class QSoundEffect;
class QWidget;

namespace quorvel::feedback {

enum class Event {
  kRecorded,   // a sheet went into the book
  kNeedsLook,  // a sheet waits in the needs-a-look list
};

// Whether Signal plays the sound too.
enum class Sound { kOn, kOff };

// The sound file of an event (a resource of this library).
QUrl SoundOf(Event event);

class Feedback : public QObject {
 public:
  explicit Feedback(QObject* parent = nullptr);

  void SetSound(Sound sound) { sound_ = sound; }
  Sound sound() const { return sound_; }

  // Plays the event's sound (unless switched off) and flashes frame (when given) in its colour.
  void Signal(Event event, QWidget* frame);

  // The players, for tests: their sources and volumes.
  const QSoundEffect& Player(Event event) const;

 private:
  QSoundEffect* recorded_;
  QSoundEffect* needsLook_;
  Sound sound_ = Sound::kOn;
};

}  // namespace quorvel::feedback
