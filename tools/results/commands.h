// The commands of quorvel-results: each takes its arguments (after the command's name) and the
// book's path, prints its result and returns the program's exit code.
#pragma once

#include <string>
#include <vector>

namespace quorvel::results::tool {

inline constexpr const char* kProgram = "quorvel-results";
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the work failed: the book or an output file
inline constexpr int kExitUsage = 2;   // bad command line or input

using Args = std::vector<std::string>;

int ListExamsCommand(const std::string& book, const Args& args);
int ShowCommand(const std::string& book, const Args& args);
int StatsCommand(const std::string& book, const Args& args);
int ExportCommand(const std::string& book, const Args& args, int argc, char** argv);
int ReportCommand(const std::string& book, const Args& args, int argc, char** argv);
int SlipsCommand(const std::string& book, const Args& args, int argc, char** argv);
int KeyCommand(const std::string& book, const Args& args, int argc, char** argv);
int RosterCommand(const std::string& book, const Args& args);
int RegradeCommand(const std::string& book, const Args& args);
int BackupCommand(const std::string& book, const Args& args);
int CheckCommand(const std::string& book, const Args& args);

// The language of the pages the drawing commands (report, slips, key) print and of the workbook
// that export --xlsx writes: "zh" or "en", or empty for the desktop's, as the program's windows
// choose it.
void SetPageLanguage(const std::string& code);

// Prints "quorvel-results: message" and the usage; returns kExitUsage.
int UsageError(const std::string& message);

}  // namespace quorvel::results::tool
