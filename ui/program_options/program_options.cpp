#include "ui/program_options/program_options.h"

#include <QRegularExpression>

namespace quorvel {
namespace {

constexpr int kHelpColumn = 18;  // where the options' texts begin

QString Spelled(const QString& name) {
  return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The text `option` holds; false when it is not given and has no default.
bool ValueOf(const QCommandLineParser& parser, const QCommandLineOption& option, QString& text) {
  text = parser.value(option);
  return parser.isSet(option) || !option.defaultValues().isEmpty();
}

QString Refused(const QCommandLineOption& option, const QString& text, const QString& reason) {
  return Spelled(option.names().last()) + QStringLiteral(": ") + text + QLatin1Char(' ') + reason;
}

}  // namespace

bool WholeNumberOf(const QCommandLineParser& parser, const QCommandLineOption& option,
                   long long low, long long high, long long& value, QString* why) {
  QString text;
  if (!ValueOf(parser, option, text)) return true;
  bool isNumber = false;
  const long long n = text.toLongLong(&isNumber);
  // toLongLong takes a leading "+" and surrounding blanks; a number on the command line is
  // written as digits with a minus at most.
  static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
  if (!digits.match(text).hasMatch()) {
    *why = Refused(option, text, QStringLiteral("is not a whole number"));
    return false;
  }
  if (!isNumber || n < low || n > high) {
    *why = Refused(
        option, text,
        QStringLiteral("is not in %1..%2").arg(QString::number(low), QString::number(high)));
    return false;
  }
  value = n;
  return true;
}

bool NumberOf(const QCommandLineParser& parser, const QCommandLineOption& option, double low,
              double high, double& value, QString* why) {
  QString text;
  if (!ValueOf(parser, option, text)) return true;
  bool isNumber = false;
  const double n = text.toDouble(&isNumber);
  if (!isNumber || text.trimmed() != text) {
    *why = Refused(option, text, QStringLiteral("is not a number"));
    return false;
  }
  if (!(n >= low && n <= high)) {
    *why = Refused(
        option, text,
        QStringLiteral("is not in %1..%2").arg(QString::number(low), QString::number(high)));
    return false;
  }
  value = n;
  return true;
}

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
    // At least two spaces before the text, as help2man needs to tell the name from it.
    left = left.size() + 2 <= kHelpColumn ? left.leftJustified(kHelpColumn)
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
