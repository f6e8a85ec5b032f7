// Runs the results window's Qt Test suites; the first argument may name one of them.
#include <QApplication>
#include <functional>
#include <map>
#include <string>

int RunRecordsTest(int argc, char** argv);
int RunPendingTest(int argc, char** argv);
int RunRosterTest(int argc, char** argv);
int RunAnalysisTest(int argc, char** argv);
int RunFeedbackTest(int argc, char** argv);
int RunLanguageTest(int argc, char** argv);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::map<std::string, std::function<int(int, char**)>> suites{
      {"RecordsTest", RunRecordsTest},   {"PendingTest", RunPendingTest},
      {"RosterTest", RunRosterTest},     {"AnalysisTest", RunAnalysisTest},
      {"FeedbackTest", RunFeedbackTest}, {"LanguageTest", RunLanguageTest},
  };
  if (argc > 1) {
    if (auto it = suites.find(argv[1]); it != suites.end()) {
      argv[1] = argv[0];  // the suite sees the remaining arguments as its own
      return it->second(argc - 1, argv + 1);
    }
  }
  int failures = 0;
  for (const auto& [name, run] : suites) failures += run(argc, argv);
  return failures;
}
