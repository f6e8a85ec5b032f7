#include "ui/program_options/program_options.h"

namespace quorvel {
namespace {

constexpr int kHelpColumn = 18;  // where the options' texts begin

QString Spelled(const QString& name) {
  return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

}  // namespace

ProgramOptions::ProgramOptions(QString program, QString usage)
    : program_(std::move(program)),
      usage_(std::move(usage)),
      help_(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("this text")) {
  parser_.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  Add(help_);
}

void ProgramOptions::Add(const QCommandLineOption& option, const QString& needs) {
  parser_.addOption(option);
  options_.append(option);
  needs_.append(needs);
}

bool ProgramOptions::Parse(const QStringList& arguments, QString* why) {
  if (!parser_.parse(arguments)) {
    // The parser's own words for a value missing at the end of the line name no value: say what
    // the option needs.
    const QString last = arguments.size() > 1 ? arguments.last() : QString();
    for (qsizetype i = 0; i < options_.size(); ++i) {
      if (options_[i].valueName().isEmpty()) continue;
      for (const QString& name : options_[i].names()) {
        if (last == Spelled(name)) {
          *why = Spelled(options_[i].names().last()) + QStringLiteral(" needs ") + needs_[i];
          return false;
        }
      }
    }
    *why = parser_.errorText();
    return false;
  }
  if (!parser_.positionalArguments().isEmpty()) {
    *why = QStringLiteral("unknown argument ") + parser_.positionalArguments().first();
    return false;
  }
  return true;
}

QString ProgramOptions::Help() const {
  QString text = QStringLiteral("usage: ") + usage_ + QLatin1Char('\n');
  const QString indent(kHelpColumn, QLatin1Char(' '));
  for (const QCommandLineOption& option : options_) {
    QStringList names;
    for (const QString& name : option.names()) names << Spelled(name);
    QString left = QStringLiteral("  ") + names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty()) left += QLatin1Char(' ') + option.valueName();
    left = left.size() < kHelpColumn ? left.leftJustified(kHelpColumn)
                                     : left + QLatin1Char('\n') + indent;
    QString description = option.description();
    description.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
    text += left + description + QLatin1Char('\n');
  }
  return text;
}

QString ProgramOptions::Refusal(const QString& why) const {
  return program_ + QStringLiteral(": ") + why + QStringLiteral("\nusage: ") + usage_ +
         QStringLiteral("\n(") + program_ + QStringLiteral(" --help lists the options)\n");
}

}  // namespace quorvel
