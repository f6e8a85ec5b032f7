#include "ui/i18n/language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <memory>

// Q_INIT_RESOURCE must stand outside any namespace; a static library's resources are only
// registered once something calls it.
static void InitTranslationResources() {
  Q_INIT_RESOURCE(quorvel_i18n_translations);
}

namespace quorvel {

namespace {

constexpr char kLanguageOption[] = "--lang";
constexpr char kEnglishTranslation[] = ":/i18n/quorvel_en.qm";

std::unique_ptr<QTranslator>& InstalledTranslator() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

Language LanguageForDesktop(const QStringList& uiLanguages) {
  for (const QString& name : uiLanguages) {
    const QString code = name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (code.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0) return Language::kChinese;
    if (code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0) return Language::kEnglish;
  }
  return Language::kEnglish;
}

std::optional<Language> ParseLanguage(const QString& text) {
  if (text == QLatin1String("zh")) return Language::kChinese;
  if (text == QLatin1String("en")) return Language::kEnglish;
  return std::nullopt;
}

bool TakeLanguageOption(QStringList& args, Language& language, QString* why) {
  language = LanguageForDesktop(QLocale::system().uiLanguages());
  const QString prefix = QLatin1String(kLanguageOption) + QLatin1Char('=');
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString value;
    if (args[i] == QLatin1String(kLanguageOption)) {
      if (i + 1 >= args.size()) {
        if (why) *why = QStringLiteral("--lang needs zh or en");
        return false;
      }
      value = args[i + 1];
      args.remove(i, 2);
    } else if (args[i].startsWith(prefix)) {
      value = args[i].mid(prefix.size());
      args.remove(i);
    } else {
      continue;
    }
    const std::optional<Language> chosen = ParseLanguage(value);
    if (!chosen) {
      if (why) *why = QStringLiteral("--lang is zh or en, not %1").arg(value);
      return false;
    }
    language = *chosen;
    --i;  // a later --lang wins, as with most programs
  }
  return true;
}

bool ChooseLanguage(bool given, const QString& value, Language& language, QString* why) {
  if (!given) {
    language = LanguageForDesktop(QLocale::system().uiLanguages());
    return true;
  }
  const std::optional<Language> chosen = ParseLanguage(value);
  if (!chosen) {
    if (why) *why = QStringLiteral("--lang is zh or en, not %1").arg(value);
    return false;
  }
  language = *chosen;
  return true;
}

bool UseLanguage(Language language) {
  std::unique_ptr<QTranslator>& installed = InstalledTranslator();
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  if (language == Language::kChinese) return true;
  InitTranslationResources();
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QString::fromLatin1(kEnglishTranslation))) return false;
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  return true;
}

}  // namespace quorvel
