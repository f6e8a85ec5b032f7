// Soak run of the main window's reading loop: many passes with start and stop clicks, template
// and answer changes and camera changes in between, on a scripted camera showing drawn sheets.
// Prints the passes made, the actions taken and the resident memory after warm-up and at the
// end; fails when the reading loop stops working or memory keeps growing.
//
// Usage: app_soak [--passes N] [--seed S]
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <random>

#include "app/varko_dlg.h"
#include "camera/scripted_backend.h"
#include "engine/testing/synthetic_sheet.h"
#include "template/template_writer.h"
#include "tests/app/template_files.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/message_box.h"

namespace syn = quorvel::synthetic;

namespace {

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int passes = 10000;
  unsigned seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--passes") passes = std::atoi(argv[i + 1]);
    if (std::string(argv[i]) == "--seed") seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
  }

  QTemporaryDir dir;
  const quorvel::QuestionList questions = syn::MakeQuestions(20, 4, 2);
  const QString templatePath = WriteTemplate(dir.path(), questions, "soak.jpg");
  auto camera = std::make_shared<quorvel::ScriptedBackend>();
  camera->SetCameras({{"Soak A", 0, false}, {"Soak B", 0, false}});
  const auto frame = [&](uint32_t marks) {
    return syn::AsCameraFrame(syn::ViewSheet(
        syn::DrawSheet(questions, std::vector<uint32_t>(20, marks)), syn::DefaultQuad()));
  };
  // Two sheets, each held for a few frames: moving, located and graded passes alternate.
  camera->SetFrames({frame(1), frame(1), frame(1), frame(2), frame(2), frame(2)});
  CCameraDS::SetBackend(camera);
  int messages = 0;
  SetMessageSink([&](QWidget*, const QString&) { ++messages; });

  CVarkoDlg dlg;
  dlg.Session().SetPauseDivisor(100);
  dlg.SetAnswersDialogRunner([](QWidget*, quorvel::QuestionList& list) {
    for (auto& q : list) q.keyMask = (q.keyMask % 15) + 1, q.fullScore = 1.0f;
    return true;
  });
  auto* readButton = dlg.findChild<QAbstractButton*>(ControlName(IDC_READ));
  dlg.show();
  dlg.LoadTemplateFrom(templatePath);

  std::mt19937 rng(seed);
  int actions[5] = {};
  long warmRss = 0;
  QElapsedTimer clock;
  clock.start();
  int lastGrabs = 0;
  qint64 lastProgress = 0;
  while (camera->GrabCount() < passes) {
    if (readButton->text() == QString::fromUtf8(kCaptionStart)) dlg.OnReadClicked();
    QTest::qWait(static_cast<int>(rng() % 40));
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
        dlg.LoadTemplateFrom(templatePath);
        ++actions[2];
        break;
      case 3:
        dlg.OnAnswersClicked();
        ++actions[3];
        break;
      default:
        ++actions[4];
        break;  // keep reading
    }
    if (!warmRss && camera->GrabCount() >= passes / 10) warmRss = ResidentKiB();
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
  const long endRss = ResidentKiB();
  std::printf(
      "soak: %d grabs in %.1f s; %d start/stop clicks, %d camera changes, %d template loads, "
      "%d answer changes; %d opens, %d closes, %d messages\n",
      camera->GrabCount(), clock.elapsed() / 1000.0, actions[0], actions[1], actions[2], actions[3],
      camera->OpenCount(), camera->CloseCount(), messages);
  std::printf("soak: resident memory %ld KiB after warm-up, %ld KiB at the end (%+ld KiB)\n",
              warmRss, endRss, endRss - warmRss);
  bool ok = true;
  if (camera->IsOpen() || camera->OpenCount() != camera->CloseCount()) {
    std::fprintf(stderr, "soak: the camera was left open\n");
    ok = false;
  }
  if (messages != 0) {
    std::fprintf(stderr, "soak: unexpected message boxes\n");
    ok = false;
  }
  // Allocator noise stays well under this; a leak per pass over thousands of passes does not.
  // Under a sanitizer the resident size says nothing (freed memory is held in quarantine); the
  // sanitizer's own leak check stands in there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr bool kMemoryMeaningful = false;
#else
  constexpr bool kMemoryMeaningful = true;
#endif
  if (kMemoryMeaningful && endRss - warmRss > 16 * 1024) {
    std::fprintf(stderr, "soak: memory grew after warm-up\n");
    ok = false;
  }
  std::printf(ok ? "1 passed, 0 failed\n" : "0 passed, 1 failed\n");
  return ok ? 0 : 1;
}
