// The English translation: complete, up to date with the sources, built into the program, and
// chosen by the desktop's language or --lang.
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "tests/i18n/fit_check.h"
#include "ui/i18n/language.h"

namespace {

using quorvel::Language;

struct Message {
  QString context;
  QString source;
  QString translation;
  QString type;  // "unfinished", "vanished", "obsolete" or empty for a finished entry
};

QList<Message> ReadTs(const QString& path, QString* error) {
  QList<Message> messages;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot open %1").arg(path);
    return messages;
  }
  QXmlStreamReader xml(&file);
  QString context;
  Message message;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("message")) {
      message = Message{context, {}, {}, {}};
    } else if (xml.name() == QLatin1String("source")) {
      message.source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      message.type = xml.attributes().value(QLatin1String("type")).toString();
      message.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      messages << message;
    }
  }
  if (xml.hasError()) *error = xml.errorString();
  return messages;
}

QString Key(const Message& m) {
  return m.context + QLatin1String(" | ") + m.source;
}

// The %1, %2, ... markers of a text, sorted, so that a translation keeps every one of them.
QStringList Markers(const QString& text) {
  QStringList found;
  QRegularExpressionMatchIterator it =
      QRegularExpression(QStringLiteral("%L?\\d+")).globalMatch(text);
  while (it.hasNext()) found << it.next().captured();
  found.sort();
  return found;
}

class TranslationsTest : public QObject {
  Q_OBJECT
 private slots:
  void every_text_has_a_finished_english_translation() {
    QString error;
    const QList<Message> messages = ReadTs(QStringLiteral(QUORVEL_TS_FILE), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!messages.isEmpty());
    QStringList problems;
    for (const Message& m : messages) {
      const QString where = Key(m).left(60);
      if (!m.type.isEmpty()) problems << QStringLiteral("%1: marked %2").arg(where, m.type);
      if (m.translation.trimmed().isEmpty()) problems << where + QLatin1String(": no translation");
      if (quorvel::testing::HasChinese(m.translation)) {
        problems << where + QLatin1String(": translation still holds Chinese");
      }
      if (Markers(m.source) != Markers(m.translation)) {
        problems << where + QLatin1String(": %-markers differ from the source");
      }
      if (m.source.count(QLatin1Char('\n')) != m.translation.count(QLatin1Char('\n'))) {
        problems << where + QLatin1String(": number of lines differs from the source");
      }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
  }

  // lupdate reads the sources as the developer target update_translations does; every text it
  // finds must be in the committed file, and the file must hold no text the sources lost.
  void translation_file_matches_the_sources() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("fresh_en.ts"));
    QStringList args{QStringLiteral("-silent"),
                     QStringLiteral("-no-obsolete"),
                     QStringLiteral("-locations"),
                     QStringLiteral("none"),
                     QStringLiteral("-I"),
                     QStringLiteral(QUORVEL_SOURCE_ROOT),
                     QStringLiteral("-extensions"),
                     QStringLiteral("cpp,h"),
                     QStringLiteral("-tr-function-alias"),
                     QStringLiteral(QUORVEL_LUPDATE_ALIASES)};
    args << QStringLiteral(QUORVEL_TRANSLATED_DIRS).split(QLatin1Char('|'));
    args << QStringLiteral("-ts") << fresh;
    QProcess lupdate;
    lupdate.start(QStringLiteral(QUORVEL_LUPDATE), args);
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    QCOMPARE(lupdate.exitCode(), 0);

    QString error;
    QSet<QString> inSources;
    for (const Message& m : ReadTs(fresh, &error)) inSources << Key(m);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!inSources.isEmpty());
    QSet<QString> inFile;
    for (const Message& m : ReadTs(QStringLiteral(QUORVEL_TS_FILE), &error)) inFile << Key(m);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QStringList missing = (inSources - inFile).values();
    QStringList stale = (inFile - inSources).values();
    missing.sort();
    stale.sort();
    QStringList problems;
    if (!missing.isEmpty()) {
      problems << QStringLiteral("not in the .ts (build the target update_translations):")
               << missing;
    }
    if (!stale.isEmpty())
      problems << QStringLiteral("in the .ts but gone from the sources:") << stale;
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
  }

  // The .qm built into the program gives every translation of the .ts, and Chinese gives the
  // source texts back unchanged.
  void built_in_translation_serves_every_text() {
    QString error;
    const QList<Message> messages = ReadTs(QStringLiteral(QUORVEL_TS_FILE), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(quorvel::UseLanguage(Language::kEnglish));
    for (const Message& m : messages) {
      QCOMPARE(QCoreApplication::translate(m.context.toUtf8().constData(),
                                           m.source.toUtf8().constData()),
               m.translation);
    }
    QVERIFY(quorvel::UseLanguage(Language::kChinese));
    for (const Message& m : messages) {
      QCOMPARE(QCoreApplication::translate(m.context.toUtf8().constData(),
                                           m.source.toUtf8().constData()),
               m.source);
    }
  }

  void desktop_language_data() {
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("Chinese desktop") << QStringList{"zh-CN", "zh", "en"} << true;
    QTest::newRow("Chinese, Taiwan") << QStringList{"zh-Hant-TW"} << true;
    QTest::newRow("underscore form") << QStringList{"zh_CN"} << true;
    QTest::newRow("English desktop") << QStringList{"en-US", "en"} << false;
    QTest::newRow("English before Chinese") << QStringList{"en-GB", "zh-CN"} << false;
    QTest::newRow("German desktop") << QStringList{"de-DE", "de"} << false;
    QTest::newRow("German, then Chinese") << QStringList{"de-DE", "zh-CN"} << true;
    QTest::newRow("no languages") << QStringList{} << false;
    QTest::newRow("C locale") << QStringList{"C"} << false;
  }
  void desktop_language() {
    QFETCH(QStringList, uiLanguages);
    QFETCH(bool, chinese);
    QCOMPARE(quorvel::LanguageForDesktop(uiLanguages) == Language::kChinese, chinese);
  }

  void lang_option_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("language");  // -1: the desktop's
    QTest::addColumn<QStringList>("left");
    QTest::newRow("none") << QStringList{"--demo"} << true << -1 << QStringList{"--demo"};
    QTest::newRow("zh") << QStringList{"--lang", "zh", "--demo"} << true << int(Language::kChinese)
                        << QStringList{"--demo"};
    QTest::newRow("en") << QStringList{"--demo", "--lang", "en"} << true << int(Language::kEnglish)
                        << QStringList{"--demo"};
    QTest::newRow("equals form") << QStringList{"--lang=zh"} << true << int(Language::kChinese)
                                 << QStringList{};
    QTest::newRow("last one wins") << QStringList{"--lang", "zh", "--lang=en"} << true
                                   << int(Language::kEnglish) << QStringList{};
    QTest::newRow("unknown value") << QStringList{"--lang", "fr"} << false << -1 << QStringList{};
    QTest::newRow("missing value")
        << QStringList{"--demo", "--lang"} << false << -1 << QStringList{};
  }
  void lang_option() {
    QFETCH(QStringList, args);
    QFETCH(bool, accepted);
    QFETCH(int, language);
    QFETCH(QStringList, left);
    Language chosen = Language::kChinese;
    QString why;
    QCOMPARE(quorvel::TakeLanguageOption(args, chosen, &why), accepted);
    QCOMPARE(why.isEmpty(), accepted);
    if (!accepted) return;
    const Language expected = language < 0
                                  ? quorvel::LanguageForDesktop(QLocale::system().uiLanguages())
                                  : static_cast<Language>(language);
    QCOMPARE(chosen, expected);
    QCOMPARE(args, left);
  }
};

}  // namespace

QTEST_MAIN(TranslationsTest)

#include "translations_test.moc"
