// A roster's PDF written page by page (PdfPageWriter) against all its pages laid out first and
// then written (as quorvel-sheet --roster did): time per page and the heap the run holds at its
// peak, per page. bench/roster_bench --benchmark_filter=Roster
#include <malloc.h>

#include <QDir>
#include <QGuiApplication>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "sheet/render/sheet_renderer.h"
#include "sheet/sheet_layout.h"

namespace {

using namespace quorvel::sheet;

SheetLayout Blank() {
  SheetOptions o;
  o.questions = 20;
  o.idDigits = 6;
  return *MakeLayout(o, nullptr);
}

SheetLayout Student(const SheetLayout& blank, int i) {
  return *StudentSheet(blank, std::to_string(100000 + i), "Student Number " + std::to_string(i),
                       "3b", nullptr);
}

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

// Runs `write` once per iteration; reports the heap in use at its peak above the start, per page
// (`sample` is called by the writer as it goes, to take the peak).
template <class Write>
void Measure(benchmark::State& state, Write&& write) {
  const int pages = static_cast<int>(state.range(0));
  const QString path = QDir::temp().filePath(QStringLiteral("roster_bench.pdf"));
  size_t peak = 0;
  for (auto _ : state) {
    const size_t start = HeapInUse();
    size_t top = start;
    auto sample = [&] { top = std::max(top, HeapInUse()); };
    if (!write(pages, path, sample)) state.SkipWithError("cannot write the PDF");
    peak = std::max(peak, top - start);
  }
  QFile::remove(path);
  state.counters["heap_KiB_per_page"] = static_cast<double>(peak) / 1024.0 / pages;
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}

void BM_RosterPdfPageByPage(benchmark::State& state) {
  const SheetLayout blank = Blank();
  Measure(state, [&](int pages, const QString& path, auto& sample) {
    std::string error;
    const std::unique_ptr<PdfPageWriter> pdf = PdfPageWriter::Open(blank, path, &error);
    if (!pdf) return false;
    for (int i = 0; i < pages; ++i) {
      if (!pdf->Add(Student(blank, i), &error)) return false;
      sample();
    }
    sample();
    return pdf->Finish(&error);
  });
}
BENCHMARK(BM_RosterPdfPageByPage)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RosterPdfAllPagesFirst(benchmark::State& state) {
  const SheetLayout blank = Blank();
  Measure(state, [&](int pages, const QString& path, auto& sample) {
    std::vector<SheetLayout> all;
    for (int i = 0; i < pages; ++i) all.push_back(Student(blank, i));
    sample();
    std::string error;
    return WritePdfPages(all, path, &error);
  });
}
BENCHMARK(BM_RosterPdfAllPagesFirst)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
