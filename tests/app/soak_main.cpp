// Soak run of the main window's reading session: many passes with start and stop clicks, template
// and answer changes and camera changes in between, on a scripted camera showing drawn sheets.
// Prints the grabs, passes and graded sheets, the actions taken and the memory after warm-up and
// at the end; fails when reading stops working, sheets stop being graded or shown, or memory
// keeps growing. With --record the window also records the sheets it confirms into a results book
// in a temporary folder, at a tenth of the camera's pace instead of a hundredth, and the book must
// then hold them.
//
// Usage: app_soak [--passes N] [--seed S] [--record] [--heap-log] [--leak-per-pass B]
// N counts camera grabs; --heap-log prints every quiet moment's heap; --leak-per-pass keeps B more
// bytes at every pass, a leak the memory check must report (its self-test).
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <thread>
#include <vector>

#include "app/varko_dlg.h"
#include "camera/scripted_backend.h"
#include "engine/testing/synthetic_sheet.h"
#include "template/template_writer.h"
#include "tests/app/book_records.h"
#include "tests/app/template_files.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/message_box.h"

namespace syn = quorvel::synthetic;

namespace {

constexpr int kQuestions = 20;

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes the program holds from the heap now, in every arena, mapped blocks included, less what
// SQLite holds: unlike the resident size it does not depend on what the allocator keeps cached or
// gives back, and the results book's page cache, which fills up to its set size as the book grows
// (about 1.8 MiB in a recording soak of 9 000 grabs, the same as in one of 3 000), is left out.
long HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd) - static_cast<long>(sqlite3_memory_used());
}

// glibc keeps up to seven freed blocks of every small size in a cache of each thread, and those
// count as in use: the threads' caches alone moved the heap of quiet moments by steps of 30 KiB
// and more when the machine was busy. The program starts itself again with them switched off
// (they can only be set before the start); it goes on when they are off already or the restart
// fails.
void RestartWithoutThreadCaches(char** argv) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)argv;
#else
  constexpr const char* kOff = "glibc.malloc.tcache_count=0";
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, kOff)) return;
  const std::string value = tunables && *tunables ? std::string(tunables) + ":" + kOff : kOff;
  setenv("GLIBC_TUNABLES", value.c_str(), 1);
  execv("/proc/self/exe", argv);  // returns only when it failed: the caches then stay on
#endif
}

// The heap at a quiet moment: no run going, every hand-over delivered.
struct HeapSample {
  int grabs = 0;
  int runs = 0;    // camera opens so far
  int passes = 0;  // passes made so far
  long bytes = 0;
};

// The sample with the least heap among those taken from grab `from` up to (not including) `to`;
// nullptr when there is none.
const HeapSample* LowestHeap(const std::vector<HeapSample>& samples, int from, int to) {
  const HeapSample* lowest = nullptr;
  for (const HeapSample& s : samples) {
    if (s.grabs >= from && s.grabs < to && (!lowest || s.bytes < lowest->bytes)) lowest = &s;
  }
  return lowest;
}

// The first sample taken at grab `from` or later; nullptr when there is none.
const HeapSample* FirstSample(const std::vector<HeapSample>& samples, int from) {
  for (const HeapSample& s : samples) {
    if (s.grabs >= from) return &s;
  }
  return nullptr;
}

// Watches every pass of the session (on the reading thread); with a leak set, keeps that many
// bytes more at every pass (freed only at the end, so that a sanitizer's leak check stays quiet).
class PassCounter : public ReadingObserver {
 public:
  explicit PassCounter(size_t leakPerPass) : m_leakPerPass(leakPerPass) {}
  void OnPass(const quorvel::FrameOutcome& outcome, const quorvel::QuestionList* graded,
              const quorvel::NumberReading* /*number*/) override {
    std::lock_guard lock(m_lock);
    ++m_passes;
    if (m_leakPerPass) m_leaked.push_back(std::make_unique<char[]>(m_leakPerPass));
    if (graded) {
      ++m_graded;
      m_lastScore = QString::fromStdString(outcome.scoreText);
    }
  }
  int Passes() const {
    std::lock_guard lock(m_lock);
    return m_passes;
  }
  int Graded() const {
    std::lock_guard lock(m_lock);
    return m_graded;
  }
  QString LastScore() const {
    std::lock_guard lock(m_lock);
    return m_lastScore;
  }

 private:
  const size_t m_leakPerPass;
  mutable std::mutex m_lock;  // protects the four members below
  std::vector<std::unique_ptr<char[]>> m_leaked;
  int m_passes = 0;
  int m_graded = 0;
  QString m_lastScore = QStringLiteral("0.0");  // what the display shows before any sheet
};

}  // namespace

int main(int argc, char** argv) {
  RestartWithoutThreadCaches(argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Qt's styles keep drawn controls in the pixmap cache and drop them some time after their last
  // use; without it, the heap shows only what the program itself keeps.
  QPixmapCache::setCacheLimit(0);
  int passes = 10000;
  unsigned seed = 1;
  bool record = false;
  bool heapLog = false;
  size_t leakPerPass = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--record") {
      record = true;
    } else if (arg == "--heap-log") {
      heapLog = true;
    } else if (i + 1 < argc && arg == "--leak-per-pass") {
      leakPerPass = static_cast<size_t>(std::atol(argv[++i]));
    } else if (i + 1 < argc && arg == "--passes") {
      passes = std::atoi(argv[++i]);
    } else if (i + 1 < argc && arg == "--seed") {
      seed = static_cast<unsigned>(std::atoi(argv[++i]));
    }
  }

  QTemporaryDir dir;
  const quorvel::QuestionList questions = syn::MakeQuestions(kQuestions, 4, 2);
  const QString templatePath = WriteTemplate(dir.path(), questions, "soak.jpg");
  auto camera = std::make_shared<quorvel::ScriptedBackend>();
  camera->SetCameras({{"Soak A", 0, false}, {"Soak B", 0, false}});
  const auto frame = [&](uint32_t marks) {
    return syn::AsCameraFrame(syn::ViewSheet(
        syn::DrawSheet(questions, std::vector<uint32_t>(kQuestions, marks)), syn::DefaultQuad()));
  };
  // Two sheets, A marked everywhere and B marked everywhere, each held for three frames. The
  // motion check looks at the frame's border only, so every pass but the first of a run grades.
  camera->SetFrames({frame(1), frame(1), frame(1), frame(2), frame(2), frame(2)});
  CCameraDS::SetBackend(camera);
  int messages = 0;
  SetMessageSink([&](QWidget*, const QString&) { ++messages; });

  CVarkoDlg dlg;
  PassCounter counter(leakPerPass);
  dlg.Session().AddObserver(&counter);
  // A hundred times the camera's pace confirms sheets faster than a book can keep them (every
  // record is a compressed picture and a committed transaction): the soak of the reading session
  // alone reads without recording, the recording soak at ten times the pace.
  const QString bookPath = dir.filePath(QStringLiteral("soak.sqlite"));
  dlg.Session().SetPauseDivisor(record ? 10 : 100);
  dlg.SetBookPath(bookPath);
  dlg.SetRecording(record);
  // The answers change from key to key (A, B, AB, C, ...): the scores shown are 20.0 for a sheet
  // marked exactly as the key, 10.0 for a part of it and 0.0 otherwise.
  const auto nextKey = [](quorvel::QuestionList& list) {
    for (auto& q : list) {
      q.keyMask = (q.keyMask % 15) + 1;
      q.fullScore = 1.0f;
      q.partialScore = 0.5f;
    }
  };
  dlg.SetAnswersDialogRunner([&](QWidget*, quorvel::QuestionList& list) {
    nextKey(list);
    return true;
  });
  // A template comes with its key, as in the demo: key A.
  const auto loadTemplate = [&] {
    dlg.LoadTemplateFrom(templatePath);
    quorvel::QuestionList keyed = dlg.Questions();
    nextKey(keyed);
    dlg.SetQuestions(keyed);
  };
  auto* readButton = dlg.findChild<QAbstractButton*>(ControlName(IDC_READ));
  auto* scoreDisplay = dlg.findChild<CDigiStatic*>(ControlName(IDC_SCORE));
  dlg.show();
  loadTemplate();

  // Quiet moments after warm-up, for the memory check.
  const int warmGrabs = passes / 10;
  std::vector<HeapSample> heapSamples;
  const auto sampleHeap = [&] {
    if (camera->GrabCount() >= warmGrabs) {
      heapSamples.push_back(
          {camera->GrabCount(), camera->OpenCount(), counter.Passes(), HeapBytesInUse()});
    }
  };
  // After every action that waits for the reading thread's end, the display must show the score
  // of the last sheet graded.
  int displayChecks = 0;
  int displayMismatches = 0;
  const auto checkDisplay = [&] {
    sampleHeap();
    ++displayChecks;
    if (scoreDisplay->DisplayText() != counter.LastScore()) {
      if (displayMismatches++ == 0) {
        std::fprintf(stderr, "soak: the display shows %s, the last sheet graded %s\n",
                     qPrintable(scoreDisplay->DisplayText()), qPrintable(counter.LastScore()));
      }
    }
  };

  std::mt19937 rng(seed);
  int actions[5] = {};
  long warmRss = 0;
  // Recording, each action waits for a dozen grabs after the last: a sheet is recorded once three
  // passes in a row read it alike, which actions every few milliseconds would never let happen
  // on a slow machine (or under ThreadSanitizer).
  constexpr int kGrabsBetweenRecordedActions = 12;
  // Besides the actions, a stop every passes / 40 grabs (recording, at least as many as between
  // actions) gives the memory check quiet moments.
  const int quietEvery = std::max(record ? kGrabsBetweenRecordedActions : 1, passes / 40);
  int nextQuiet = warmGrabs;
  // The camera holds the grab of the next quiet moment until the window stops the run: on a busy
  // machine the window's thread could otherwise fall behind the reading thread by whole quarters
  // of the run, which then had no quiet moment. A gate thread lets the held grab go as soon as a
  // stop is asked for, so that stopping never waits for it.
  const auto holdQuietGrab = [&] { camera->BlockGrab(nextQuiet, std::chrono::seconds(60)); };
  holdQuietGrab();
  std::atomic<bool> gateOpen{true};
  std::thread gate([&] {
    while (gateOpen) {
      if (camera->IsGrabBlocked() && dlg.Session().State() == ReadingSession::RunState::Stopping) {
        camera->ReleaseBlockedGrab();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  QElapsedTimer clock;
  clock.start();
  int lastGrabs = 0;
  qint64 lastProgress = 0;
  int lastActionGrabs = 0;
  while (camera->GrabCount() < passes) {
    if (readButton->text() == QString::fromUtf8(kCaptionStart)) dlg.OnReadClicked();
    QTest::qWait(static_cast<int>(rng() % 40));
    if (record) {
      const int due = std::min(passes, lastActionGrabs + kGrabsBetweenRecordedActions);
      QElapsedTimer waited;
      waited.start();
      while (camera->GrabCount() < due && !camera->IsGrabBlocked() && waited.elapsed() < 10000) {
        QTest::qWait(5);
      }
      lastActionGrabs = camera->GrabCount();
    }
    switch (rng() % 10) {
      case 0:
        dlg.OnReadClicked();
        ++actions[0];
        break;  // stop (or start) click
      case 1:
        dlg.OnCameraSelChange();
        ++actions[1];
        break;  // camera change
      case 2:
        loadTemplate();
        checkDisplay();
        ++actions[2];
        break;
      case 3:
        dlg.OnAnswersClicked();
        checkDisplay();
        ++actions[3];
        break;
      default:
        ++actions[4];
        break;  // keep reading
    }
    if (camera->GrabCount() >= nextQuiet) {
      dlg.StopReading();
      sampleHeap();
      if (!warmRss) warmRss = ResidentKiB();
      while (nextQuiet <= camera->GrabCount()) nextQuiet += quietEvery;
      holdQuietGrab();
    }
    if (clock.elapsed() - lastProgress > 20000) {
      // The loop must keep making passes; a stuck run is a failure.
      if (camera->GrabCount() == lastGrabs) {
        std::fprintf(stderr, "soak: no pass for 20 s at %d grabs\n", lastGrabs);
        return 1;
      }
      lastGrabs = camera->GrabCount();
      lastProgress = clock.elapsed();
    }
  }
  dlg.StopReading();
  gateOpen = false;
  gate.join();
  checkDisplay();
  const long endRss = ResidentKiB();
  const int grabs = camera->GrabCount();
  std::printf(
      "soak: %d grabs, %d passes, %d sheets graded in %.1f s; %d start/stop clicks, %d camera "
      "changes, %d template loads, %d answer changes; %d opens, %d closes, %d messages; "
      "%d display checks\n",
      grabs, counter.Passes(), counter.Graded(), clock.elapsed() / 1000.0, actions[0], actions[1],
      actions[2], actions[3], camera->OpenCount(), camera->CloseCount(), messages, displayChecks);
  std::printf("soak: resident memory %ld KiB after warm-up, %ld KiB at the end (%+ld KiB)\n",
              warmRss, endRss, endRss - warmRss);
  if (heapLog) {
    for (const HeapSample& h : heapSamples) {
      std::printf("heap at grab %d, run %d, pass %d: %ld bytes\n", h.grabs, h.runs, h.passes,
                  h.bytes);
    }
  }
  bool ok = true;
  if (record) {
    // The two sheets take turns without an empty desk between: each turn that lasted long enough
    // to be confirmed is a sheet laid on top of the last, a record of its own.
    const size_t records = RecordsIn(bookPath).size();
    std::printf("soak: %zu sheets recorded in the book\n", records);
    if (records == 0) {
      std::fprintf(stderr, "soak: nothing was recorded\n");
      ok = false;
    }
  }
  if (camera->IsOpen() || camera->OpenCount() != camera->CloseCount()) {
    std::fprintf(stderr, "soak: the camera was left open\n");
    ok = false;
  }
  if (messages != 0) {
    std::fprintf(stderr, "soak: unexpected message boxes\n");
    ok = false;
  }
  // Each run spends its first grab on sizing and its first pass on a motion check against a
  // cleared picture; every other pass must grade the sheet in front of the camera.
  if (counter.Graded() < grabs - 2 * camera->OpenCount()) {
    std::fprintf(stderr, "soak: only %d of %d passes graded a sheet (%d runs)\n", counter.Graded(),
                 counter.Passes(), camera->OpenCount());
    ok = false;
  }
  if (displayMismatches != 0) {
    std::fprintf(stderr, "soak: %d of %d display checks did not show the last score\n",
                 displayMismatches, displayChecks);
    ok = false;
  }
  // Memory: once the caches have filled, the heap of quiet moments stays level but for two
  // things: OpenCV keeps about 0.9 KiB of thread-local data of every reading thread that has
  // ended, so each run may add 1 KiB; and a quiet moment may still hold a picture of the last
  // passes (125 KiB; recording, 300 KiB, a whole frame), now and then through many quiet moments
  // in a row. A leak grows with the passes. The grabs after warm-up fall into four quarters; the
  // least heaps of the last three are compared, each with the one before. A leak raises both
  // steps by what it keeps over a quarter, while a cache that fills late or a picture held through
  // a quarter raises one of them only, so the lesser step is judged. It may grow by 1 KiB a run
  // between the two lows, and by half of what a leak of 1 KiB per pass keeps from one quarter's
  // start to the next (where a leaking quarter has its least heap): such a leak shows twice that.
  // Under a sanitizer the allocator is the sanitizer's, and its own leak check stands in.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr bool kMemoryMeaningful = false;
#else
  constexpr bool kMemoryMeaningful = true;
#endif
  constexpr long kHeapPerRun = 1024;
  constexpr long kLeakPerPassCaught = 1024;
  const int quarter = (passes - warmGrabs) / 4;
  const auto quarterStart = [&](int q) { return warmGrabs + q * quarter; };
  struct Step {
    long growth = 0;
    long allowed = 0;
  };
  std::vector<Step> steps;
  for (int q = 1; q + 1 < 4; ++q) {
    const int lastEnd = q + 2 < 4 ? quarterStart(q + 2) : grabs + 1;
    const HeapSample* before = LowestHeap(heapSamples, quarterStart(q), quarterStart(q + 1));
    const HeapSample* after = LowestHeap(heapSamples, quarterStart(q + 1), lastEnd);
    const HeapSample* beforeStart = FirstSample(heapSamples, quarterStart(q));
    const HeapSample* afterStart = FirstSample(heapSamples, quarterStart(q + 1));
    if (!before || !after) break;
    const long passesApart = afterStart->passes - beforeStart->passes;
    steps.push_back(
        {after->bytes - before->bytes, kHeapPerRun * std::max(0, after->runs - before->runs) +
                                           kLeakPerPassCaught / 2 * passesApart});
    std::printf(
        "soak: least heap %ld KiB in grabs %d-%d, %ld KiB in grabs %d-%d (%+ld KiB over %d runs "
        "and %ld passes; %ld KiB allowed)\n",
        before->bytes / 1024, quarterStart(q), quarterStart(q + 1) - 1, after->bytes / 1024,
        quarterStart(q + 1), lastEnd - 1, (after->bytes - before->bytes) / 1024,
        after->runs - before->runs, passesApart, steps.back().allowed / 1024);
  }
  if (steps.size() != 2) {
    std::fprintf(stderr, "soak: too few quiet moments to judge memory:");
    for (const HeapSample& h : heapSamples) std::fprintf(stderr, " %d", h.grabs);
    std::fprintf(stderr, "\n");
    ok = false;
  } else if (kMemoryMeaningful && std::all_of(steps.begin(), steps.end(), [](const Step& step) {
               return step.growth > step.allowed;
             })) {
    std::fprintf(stderr, "soak: the heap kept growing after warm-up, by %ld KiB and %ld KiB\n",
                 steps[0].growth / 1024, steps[1].growth / 1024);
    ok = false;
  }
  std::printf(ok ? "1 passed, 0 failed\n" : "0 passed, 1 failed\n");
  return ok ? 0 : 1;
}
