// The language of the interface. The program's texts are written in Chinese and stay so;
// English comes from the translation built into the program (translations/quorvel_en.ts).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

enum class Language { kChinese, kEnglish };

// The language for a desktop whose preferred languages are uiLanguages, most wanted first (as
// QLocale::uiLanguages() gives them): the first of them that is Chinese or English decides;
// a desktop that names neither gets English.
Language LanguageForDesktop(const QStringList& uiLanguages);

// The value of --lang: "zh" or "en"; anything else is no language.
std::optional<Language> ParseLanguage(const QString& text);

// Reads "--lang zh|en" (or "--lang=zh|en") from args and removes it. Without the option the
// desktop's language applies. Returns false, with why set, for a missing or unknown value.
bool TakeLanguageOption(QStringList& args, Language& language, QString* why);

// The language a command line chooses: `value` of its --lang when `given`, else the desktop's.
// False, with why set ("--lang is zh or en, not fr"), for an unknown value.
bool ChooseLanguage(bool given, const QString& value, Language& language, QString* why);

// Makes language the language of every text the application translates from now on: English
// installs the built-in translation, Chinese removes it (the texts are their own Chinese).
// Widgets made before the call keep their texts. Returns false if the translation is missing.
bool UseLanguage(Language language);

}  // namespace quorvel
