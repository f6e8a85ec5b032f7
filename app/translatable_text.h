// Marks a text of code that knows nothing of Qt (the reading session) as one the window shows
// translated. The text stays what it is, the Chinese source; the window looks it up with
// QCoreApplication::translate(kSessionTextContext, text) when it shows it. Qt's lupdate finds the
// marked texts because the translation build names this macro as a spelling of
// QT_TRANSLATE_NOOP (ui/i18n/CMakeLists.txt).
#pragma once

#define QUORVEL_TRANSLATE_NOOP(context, text) text

// The translation context of every text the reading session reports; lupdate reads contexts only
// as literals, so the marks spell it out as "ReadingSession".
inline constexpr char kSessionTextContext[] = "ReadingSession";
