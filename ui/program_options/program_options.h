// The command line of the Qt programs, read with QCommandLineParser: the options are defined
// once, the help is made from their definitions in the layout the command-line tools use
// ("usage: ..." first, then one option a line), and a bad command line is reported as
// "PROGRAM: reason" with the usage, for exit code 2.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

inline constexpr int kExitBadCommandLine = 2;

class ProgramOptions {
 public:
  // `usage` is the synopsis after "usage: " (it may run over several lines).
  ProgramOptions(QString program, QString usage);

  // Adds an option to the parser and the help. For an option with a value, `needs` says what
  // the value is when it is missing ("--lang needs zh or en").
  void Add(const QCommandLineOption& option, const QString& needs = {});

  // Reads the arguments, the program's name first. False for a bad command line, with the
  // reason in `why` ("--book needs a file", "Unknown option 'bogus'.", "unknown argument x").
  // -h and --help are always defined: helpAsked() tells whether one was given.
  bool Parse(const QStringList& arguments, QString* why);

  bool helpAsked() const { return parser_.isSet(help_); }
  bool isSet(const QString& name) const { return parser_.isSet(name); }
  QString value(const QString& name) const { return parser_.value(name); }

  // The help: the synopsis, then every option with its value's name and its text.
  QString Help() const;

  // What a refused command line prints on standard error: "PROGRAM: why" and the synopsis.
  QString Refusal(const QString& why) const;

 private:
  QString program_;
  QString usage_;
  QCommandLineParser parser_;
  QCommandLineOption help_;
  QList<QCommandLineOption> options_;  // in the order of the help
  QList<QString> needs_;               // per option
};

// The value of `option` as a whole number from low to high, into `value` (left as it is when the
// option is not given and has no default). False, with why ("--frames: 12x is not a whole
// number", "--frames: 300 is not in 0..100000"), for any other text.
bool WholeNumberOf(const QCommandLineParser& parser, const QCommandLineOption& option,
                   long long low, long long high, long long& value, QString* why);

// The same for a number with a fraction ("--tilt-max: 95 is not in 0..90").
bool NumberOf(const QCommandLineParser& parser, const QCommandLineOption& option, double low,
              double high, double& value, QString* why);

}  // namespace quorvel
