// quorvel-grade: grades photos and scans of answer sheets with the camera reading's pipeline.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/core/utils/logger.hpp>

#include "engine/review_picture.h"
#include "picture_codec/picture_decode.h"
#include "picture_codec/png_encode.h"
#include "results/book.h"
#include "template/answer_key.h"
#include "template/answer_key_forms.h"
#include "template/frame_size.h"
#include "template/line_error.h"
#include "template/load_template.h"
#include "template/number_columns.h"
#include "template/orientation_mark.h"
#include "template/template_file.h"
#include "template/turned_shift.h"
#include "tools/command_line/command_line.h"
#include "tools/grade/book_recorder.h"
#include "tools/grade/output_lines.h"
#include "tools/grade/pdf_pages.h"
#include "tools/grade/picture_file.h"
#include "tools/grade/reporter.h"
#include "tools/output/standard_output.h"

namespace {

namespace fs = std::filesystem;
using quorvel::Graded;
using quorvel::PictureResult;
using quorvel::QuestionList;
using quorvel::Reporter;
using quorvel::StudentColumn;
using quorvel::TurnColumn;

constexpr const char* kProgram = quorvel::kGradeProgram;
constexpr int kExitDone = 0;
constexpr int kExitNotLocated = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxJobs = 256;

constexpr const char* kDescription =
    "Grades photos and scans of answer sheets as the camera reading does: each picture is\n"
    "scaled to 640 x 480 and analysed as a still camera frame.";

constexpr const char* kDetails =
    "Output: one line per picture: file, status, score, then the letters read per question\n"
    "(\"-\" for none), separated by tabs.\n"
    "A PDF file is graded page by page, each page named FILE.pdf#N. Large JPEG photos are read\n"
    "at a reduced size, turned as their EXIF orientation says. A sheet that stands taller than\n"
    "wide is not graded (status \"portrait\").\n"
    "With a template that has an orientation mark, a sheet lying a quarter turn round in the\n"
    "picture is graded turned: its line ends in \"turned 90\" or \"turned 270\" (degrees the\n"
    "picture was turned clockwise), and the CSV file's column turn gives every turn.\n"
    "A sheet with a mark too near the fill threshold to be sure of is graded as read, and a\n"
    "line on standard error names its questions: check it by hand. A summary line on standard\n"
    "error counts such sheets (it is also given at the end of a run on a terminal).\n"
    "With the template picture beside the template file (sheet.jpg for sheet.jpg.dat), a sheet\n"
    "that something lies over (a hand, a pen, another sheet) is not graded (status \"covered\").\n"
    "Exit codes: 0 every picture graded, 1 a sheet was not found (or stood portrait) in some\n"
    "picture, 2 usage or input error (bad option, template, key or picture, unwritable output\n"
    "or standard output, a results book that cannot be opened or written).";

struct Options {
  std::string templatePath;
  std::string keyPath;
  std::string csvPath;
  std::string annotateDir;
  std::string bookPath;  // empty: the default book
  std::string examName;  // empty: nothing is recorded
  int jobs = 1;
  bool upright = true;
  bool progress = true;
  bool exactLocator = false;
  std::vector<std::string> pictures;
};

// Parses the command line; returns an exit code when the program should stop right away.
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
  quorvel::tools::CommandLine line(
      kProgram, "quorvel-grade --template TEMPLATE --key KEY [options] PICTURE...", kDescription,
      kDetails);
  CLI::App& app = line.app();
  const auto file = [&](const char* name, std::string& into, const char* type,
                        const std::string& help) {
    app.add_option(name, into, help)->type_name(type)->check(quorvel::tools::NonEmpty());
  };
  file("--template", o.templatePath, "FILE",
       "the sheet's template file (sheet.jpg.dat; sheet.jpg also finds it)");
  file("--key", o.keyPath, "FILE",
       "answer key: one line per question in template order, e.g. \"AC 2.0 1.0 0.0\" (letters, "
       "full, partial, wrong points), \"-\" for none");
  file("--csv", o.csvPath, "FILE",
       "also write one CSV row per picture; its last column, uncertain, names the questions "
       "read unsure (\"3 17\"; d2: student-number digit 2)");
  file("--annotate", o.annotateDir, "DIR",
       "save every graded sheet, straightened as the camera saw it with the reading in colour "
       "(green right, red wrong, amber unclear, blue the key missed), as DIR/NAME.png");
  file("--exam", o.examName, "NAME",
       "record every graded sheet in the results book, in this exam (made on first use with "
       "the template's name and fingerprint; a key that differs from the exam's latest is kept "
       "as a new key)");
  file("--book", o.bookPath, "FILE",
       "the results book for --exam (default: $XDG_DATA_HOME/quorvel/results.sqlite, i.e. "
       "~/.local/share/quorvel/results.sqlite)");
  app.add_option("-j,--jobs", o.jobs,
                 "grade on N threads (0.." + std::to_string(kMaxJobs) +
                     "; default 1; 0: one per processor core)")
      ->type_name("N")
      ->check(quorvel::tools::WholeNumberIn(0, kMaxJobs));
  // The last of --upright and --as-camera on the line holds: each sets the way up as it is read.
  app.add_flag_callback(
         "--upright", [&o] { o.upright = true; },
         "pictures show the sheet the right way up (default)")
      ->trigger_on_parse();
  app.add_flag_callback(
         "--as-camera", [&o] { o.upright = false; },
         "pictures are frames as the reading camera sees the sheet (upside down)")
      ->trigger_on_parse();
  app.add_flag("--exact-locator", o.exactLocator,
               "find and straighten the sheet only by its square's four corners (no "
               "straightening along bowed sides, no search for a square not found)");
  bool quiet = false;
  app.add_flag("-q,--quiet,--no-progress", quiet,
               "no progress line (on a terminal it shows a bar, the pictures graded per second "
               "and the time left)");
  app.add_option("PICTURE", o.pictures, "photos, scans and PDF files to grade")->type_name("");
  if (const std::optional<int> stop = line.Parse(argc, argv)) return stop;
  o.progress = !quiet;
  if (o.jobs == 0)
    o.jobs = static_cast<int>(
        std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(kMaxJobs)));
  if (o.templatePath.empty()) return line.Refuse("no template given (--template)");
  if (o.keyPath.empty()) return line.Refuse("no answer key given (--key)");
  if (o.pictures.empty()) return line.Refuse("no pictures given");
  if (!o.bookPath.empty() && o.examName.empty()) {
    return line.Refuse("--book needs --exam: the exam the sheets are recorded in");
  }
  return std::nullopt;
}

// The template file for a template picture or file name: "x.jpg.dat" as given, "x.jpg" with
// ".dat" appended when that file exists.
std::string TemplateFileFor(const std::string& path) {
  const bool endsInDat = path.size() >= 4 && path.compare(path.size() - 4, 4, ".dat") == 0;
  std::error_code ec;
  if (!endsInDat && fs::exists(path + ".dat", ec)) return path + ".dat";
  return path;
}

// Loads the template file for `given` (read once) into `load`, and `path` receives the file it was
// read from; false, with `error` saying what and
// where, when its questions cannot be read or it holds none. Its other lines are checked later.
bool LoadQuestions(const std::string& given, quorvel::TemplateLoad& load, std::string& path,
                   std::string* error) {
  path = TemplateFileFor(given);
  load = quorvel::LoadTemplate(path);
  if (!load.questionsOk) {
    *error = quorvel::FormatLineError(path, load.errors.front());
    return false;
  }
  if (load.questions.empty()) {
    *error = quorvel::FormatLineError(
        path, {0, 0,
               "the template file holds no question line (is it scrambled with this build's "
               "template key?)"});
    return false;
  }
  return true;
}

// One picture to grade: a picture file, or a page of a PDF ("file.pdf#2").
struct Input {
  std::string name;                       // as the output names it
  std::string path;                       // the file
  std::shared_ptr<quorvel::PdfFile> pdf;  // the open PDF, for a page
  int page = 0;                           // the page (0 = first), for a page
  std::string error;                      // why the file cannot be graded at all
};

// The pictures of the command line: PDF files give one per page; a PDF that cannot be opened
// gives one input that names the reason.
std::vector<Input> ExpandInputs(const std::vector<std::string>& files) {
  std::vector<Input> inputs;
  for (const std::string& f : files) {
    if (!quorvel::IsPdfName(f)) {
      inputs.push_back({f, f, nullptr, 0, ""});
      continue;
    }
    std::string error;
    std::shared_ptr<quorvel::PdfFile> pdf = quorvel::PdfFile::Read(f, &error);
    if (!pdf) {
      inputs.push_back({f, f, nullptr, 0, error});
      continue;
    }
    for (int p = 0; p < pdf->pages(); ++p) {
      inputs.push_back({f + "#" + std::to_string(p + 1), f, pdf, p, ""});
    }
  }
  return inputs;
}

// File names in the annotation folder: the picture's name with ".png" ("name#2.png" for a PDF's
// second page), numbered when two pictures share a name.
std::vector<std::string> AnnotationNames(const std::vector<Input>& inputs) {
  std::map<std::string, int> used;
  std::vector<std::string> names;
  for (const Input& in : inputs) {
    std::string stem = fs::path(in.path).stem().string();
    if (stem.empty()) stem = "picture";
    if (in.pdf) stem += "#" + std::to_string(in.page + 1);
    const int n = ++used[stem];
    names.push_back(n == 1 ? stem + ".png" : stem + "-" + std::to_string(n) + ".png");
  }
  return names;
}

// Reads and grades one input with the thread's reader.
PictureResult GradeInput(const Input& in, bool upright, quorvel::SheetReader& reader,
                         quorvel::PictureBuffers& buffers) {
  if (!in.pdf && in.error.empty()) {
    return quorvel::GradePicture(in.path, upright, reader, quorvel::JpegDecode::kReduced, &buffers);
  }
  PictureResult r;
  r.file = in.name;
  r.error = in.error;
  cv::Mat page;
  if (r.error.empty() && in.pdf->RenderPage(in.page, page, &r.error)) {
    quorvel::GradeReadPicture(page, upright, reader, r);
  }
  return r;
}

// What a run reads and opens before the first picture.
struct GradingRun {
  std::vector<Input> inputs;            // the pictures, PDF pages one by one
  QuestionList questions;               // the template's, with the key applied
  quorvel::ExamKeys formKeys;           // every form's key as the key file gives them
  std::vector<QuestionList> formLists;  // the questions with each form's key, by form
  quorvel::TemplateExtras extras;       // student-number digits, orientation mark
  quorvel::CoverReference cover;  // the template picture for the cover check (empty: no check)
  std::ofstream csv;              // open when a CSV file was asked for
  std::vector<std::string> annotationNames;     // one per picture when sheets are saved
  std::unique_ptr<quorvel::BookRecorder> book;  // open when sheets are recorded
};

StudentColumn HasNumbers(const GradingRun& run) {
  return run.extras.numberColumns.empty() ? StudentColumn::kWithout : StudentColumn::kWith;
}

TurnColumn HasMark(const GradingRun& run) {
  return run.extras.orientationMark ? TurnColumn::kWith : TurnColumn::kWithout;
}

quorvel::FormColumn HasForms(const GradingRun& run) {
  return run.extras.formBlock ? quorvel::FormColumn::kWith : quorvel::FormColumn::kWithout;
}

// Reads the template and the key and opens the outputs; on failure error says what and where.
bool PrepareRun(const Options& o, GradingRun& run, std::string* error) {
  std::string templateFile;
  quorvel::TemplateLoad load;
  if (!LoadQuestions(o.templatePath, load, templateFile, error)) return false;
  run.questions = std::move(load.questions);
  if (!quorvel::ReadExamKeysFile(o.keyPath, run.formKeys, error)) return false;
  std::string keysWhy;
  if (!quorvel::FormQuestionLists(run.formKeys, run.questions, run.formLists, &keysWhy)) {
    *error = quorvel::FormatLineError(o.keyPath, {0, 0, keysWhy});
    return false;
  }
  run.questions = run.formLists[0];
  // A bad line of the number block, the orientation mark, the turned shift or the form block
  // refuses the template: grading without it would give sheets that cannot be told apart.
  if (!load.errors.empty()) {
    *error = quorvel::FormatLineError(templateFile, load.errors.front());
    return false;
  }
  run.extras = std::move(load.extras);
  // The template picture beside its file ("x.jpg" for "x.jpg.dat") shows the blank sheet: with
  // it, a sheet that something lies over is told from one left blank. Without it (or when it
  // cannot be read) no sheet is checked.
  if (templateFile.size() > 4 && templateFile.compare(templateFile.size() - 4, 4, ".dat") == 0) {
    const std::string picturePath = templateFile.substr(0, templateFile.size() - 4);
    std::error_code ec;
    if (fs::is_regular_file(picturePath, ec)) {
      cv::Mat picture;
      std::vector<unsigned char> bytes;
      std::string why;
      if (!quorvel::ReadFileBytes(picturePath, bytes) ||
          !quorvel::picture::DecodePicture(bytes, quorvel::picture::Channels::kGray, 1, picture,
                                           why)) {
        picture.release();
      }
      quorvel::PrepareCoverReference(picture, run.questions, run.extras,
                                     cv::Size(quorvel::kFrameWidth, quorvel::kFrameHeight),
                                     run.cover);
    }
  }
  run.inputs = ExpandInputs(o.pictures);
  if (!o.examName.empty()) {
    const std::string bookPath =
        o.bookPath.empty() ? quorvel::results::DefaultBookPath() : o.bookPath;
    if (bookPath.empty()) {
      *error = "no HOME to find the default results book in; name one with --book";
      return false;
    }
    std::string why;
    run.book = quorvel::BookRecorder::Open(bookPath, o.examName, templateFile, run.questions,
                                           run.formKeys, &why);
    if (!run.book) {
      *error = "cannot record in the results book: " + why;
      return false;
    }
    if (!run.book->BookNote().empty())
      std::cerr << kProgram << ": note: " << run.book->BookNote() << "\n";
  }
  if (!o.csvPath.empty()) {
    run.csv.open(o.csvPath, std::ios::binary | std::ios::trunc);
    if (!run.csv) {
      *error = o.csvPath + ": cannot write the CSV file";
      return false;
    }
    run.csv << CsvHeader(run.questions.size(), HasNumbers(run), HasMark(run), HasForms(run));
  }
  if (!o.annotateDir.empty()) {
    std::error_code ec;
    fs::create_directories(o.annotateDir, ec);
    if (!fs::is_directory(o.annotateDir, ec)) {
      *error = o.annotateDir + ": cannot make the annotation folder";
      return false;
    }
    run.annotationNames = AnnotationNames(run.inputs);
  }
  return true;
}

// Grades every picture on o.jobs threads, handing each result to the reporter.
void GradeAll(const Options& o, const GradingRun& run, Reporter& reporter) {
  const int jobs = std::min<int>(o.jobs, static_cast<int>(run.inputs.size()));
  // Threads of our own take the place of OpenCV's: one picture per thread at a time.
  if (jobs > 1) cv::setNumThreads(1);
  std::atomic<size_t> nextPicture{0};
  auto worker = [&] {
    // The thread's reader: the template with every form's key and the cover reference, and the
    // work set, which the pipeline reuses picture after picture.
    quorvel::SheetReader reader({run.questions, run.extras, run.formLists, run.cover});
    reader.Work().locator.exact = o.exactLocator;
    quorvel::PictureBuffers buffers;
    std::vector<unsigned char> png;
    cv::Mat review;  // the review picture of the latest located sheet
    for (size_t i = nextPicture++; i < run.inputs.size(); i = nextPicture++) {
      Graded g;
      PictureResult& r = g.result;
      // A sheet of another form is scored with its form's key; one whose form cannot be read
      // gets no score (the book keeps it for a look).
      r = GradeInput(run.inputs[i], o.upright, reader, buffers);
      // The review picture serves the annotated sheets and the book only.
      if (r.outcome.located && (!run.annotationNames.empty() || run.book)) {
        quorvel::DrawReviewPicture(r.seen, r.graded, review);
        quorvel::DrawReviewNumber(review, r.numberColumns, r.number,
                                  quorvel::NumberFillThreshold(r.graded, r.numberColumns));
        if (r.formBlock) {
          quorvel::DrawReviewForm(review, *r.formBlock, r.form,
                                  quorvel::FormFillThreshold(r.graded, *r.formBlock));
        }
      }
      if (r.outcome.located && !run.annotationNames.empty()) {
        const std::string out = (fs::path(o.annotateDir) / run.annotationNames[i]).string();
        std::string why;
        bool saved = quorvel::picture::EncodePng(review, {}, png, why);
        if (saved) {
          std::ofstream file(out, std::ios::binary | std::ios::trunc);
          file.write(reinterpret_cast<const char*>(png.data()),
                     static_cast<std::streamsize>(png.size()));
          saved = file.good();
        }
        if (!saved) r.error = "cannot save the annotated sheet as " + out;
      }
      if (r.outcome.located && run.book) {
        std::string error;
        if (!quorvel::PrepareSheetForBook(review, r.graded, r.outcome, r.number,
                                          r.formBlock ? &r.form : nullptr, g.forBook, &error)) {
          r.error = "not recorded in the results book: " + error;
        }
      }
      r.sheet.release();
      r.seen.release();
      reporter.Add(i, std::move(g));
    }
  };
  std::vector<std::thread> threads;
  for (int t = 1; t < jobs; ++t) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();
  reporter.Finish();
}

int RunGrading(const Options& o) {
  GradingRun run;
  std::string error;
  if (!PrepareRun(o, run, &error)) {
    std::cerr << kProgram << ": " << error << "\n";
    return kExitUsage;
  }
  const bool progress = o.progress && run.inputs.size() > 1 && ::isatty(STDERR_FILENO);
  Reporter reporter(run.inputs.size(), run.questions.size(), HasNumbers(run), HasMark(run),
                    HasForms(run), run.csv.is_open() ? &run.csv : nullptr, run.book.get(),
                    progress);
  GradeAll(o, run, reporter);
  if (run.csv.is_open()) {
    run.csv.close();
    if (!run.csv) {
      std::cerr << kProgram << ": " << o.csvPath << ": cannot write the CSV file\n";
      return kExitUsage;
    }
  }
  if (reporter.outputLost() || quorvel::tools::StandardOutputLost(kProgram)) return kExitUsage;
  if (reporter.inputErrors()) return kExitUsage;
  return reporter.notLocated() ? kExitNotLocated : kExitDone;
}

}  // namespace

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer builds only: GDAL, which OpenCV's image codecs load (through the module for
// formats other than JPEG and PNG), takes two of its own locks in both orders while it starts
// up; that is no fault of this program's threads.
extern "C" const char* __tsan_default_suppressions() {
  return "deadlock:libgdal.so\n";
}
#endif

int main(int argc, char** argv) {
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  Options o;
  if (const std::optional<int> stop = ParseOptions(argc, argv, o)) {
    // --help: its text must have reached standard output.
    return *stop == kExitDone && quorvel::tools::StandardOutputLost(kProgram) ? kExitUsage : *stop;
  }
  return RunGrading(o);
}
