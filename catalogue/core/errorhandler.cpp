/*
 * Decides how the program reacts to an error text, and builds the log entry and the report that go
 * with it. ClassifyError turns the text and the window's name into an ErrorDecision and shows
 * nothing itself: the caller acts on the boxes and flags. ErrorLogLine and ErrorLogFile give
 * AppendErrorLog its line and its file, while ReportQuestion and ReportAddress serve a decision
 * that asks for a report. No state is kept between calls.
 */
#include "catalogue/core/errorhandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringEncoder>
#include <QUrl>

namespace tekavo {

namespace {
// The search is case-sensitive and finds a part anywhere in the text, so a rule still matches when
// other words surround the message.
bool containsAny(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (text.contains(QString::fromUtf8(p)))
            return true;
    return false;
}
} // namespace

// Each rule returns as soon as it matches, so moving one changes the answer for a text that
// carries the signs of two rules.
ErrorDecision ClassifyError(const QString& text, const QString& window)
{
    ErrorDecision d;
    auto box = [&d](const char* s) { d.boxes << QString::fromUtf8(s); };
    // These texts end with the empty decision: no box, no report and no flag, so the error passes
    // without a word to the user.
    if (containsAny(text, {"List index out of bounds", "Cannot focus", "Cannot open clipboard"}))
        return d;
    // Only the window counts here, not the text: while it is active even a damaged catalogue's
    // message gets the printer advice, and the maintenance rule below is not reached.
    if (window == QLatin1String("QRStandardPreview")) {
        box("Nyomtatási probléma, vagy érvénytelen nyomtató: Rendszer menü / Beállítások alatt válasszon ki "
            "érvényes "
            "nyomtatót, és indítsa újra a programot.");
        return d;
    }
    if (containsAny(text, {"Printer index out of range", "Printer selected is not valid",
                           "There is no default printer currently selected"})) {
        box("Érvénytelen nyomtató: Rendszer menü / Beállítások alatt válasszon ki érvényes nyomtatót, és "
            "indítsa újra "
            "a programot.");
        return d;
    }
    // The store's own signs of a damaged catalogue lead to the maintenance tool as well.
    if (containsAny(text, {"Index is out of date", "database disk image is malformed",
                           "file is not a database", "file is encrypted or is not a database"})) {
        box("Adatbázis probléma, indítsa az adatbázis karbantartót.");
        d.runMaintenance = true;
        return d;
    }
    if (containsAny(text, {"A component named qr"})) {
        box("Nyomtatási probléma: indítsa újra a programot.");
        return d;
    }
    if (containsAny(text, {"not a valid floating point value for", "Invalid input value"})) {
        box("Érvénytelen érték, ESC, majd add meg az újat.");
        return d;
    }
    // The brackets are part of the match: "(2013)" is caught, but a bare 2013, say in a date, is
    // not.
    if (containsAny(text, {"(2003)", "(2005)", "(2006)", "(2013)"})) {
        box("Internet kapcsolat megszakadt. Ellenőrizze, majd a program újraindítása szükséges.");
        return d;
    }
    if (containsAny(text, {"(1213)"})) {
        box("Adatbázis elérés probléma (1213), a program újraindítása szükséges.");
        return d;
    }
    if (containsAny(text, {"(1267)"})) {
        box("Helytelen adatbázis kódlap beállítás (1267). Jelezze rendszergazdájának.");
        // The one rule that both shows a box and asks for a report.
        d.askReport = true;
        return d;
    }
    // The store's own words for a catalogue in use elsewhere and for missing write rights:
    // no fault of the program, so advice instead of a report.
    if (containsAny(text, {"database is locked", "database table is locked", "database schema is locked"})) {
        box("Az adatbázist most egy másik gép vagy program használja (írja). Várjon egy kicsit, majd "
            "próbálja újra.");
        return d;
    }
    if (containsAny(text, {"readonly database"})) {
        box("Az adatbázis nem írható: nincs írási joga az adatbázis mappájához vagy fájljához. Kérjen írási "
            "jogot, vagy válasszon másik adatbázis mappát.");
        return d;
    }
    // A catalogue on a server: the store's own Hungarian words say what is wrong, with the
    // address; no fault of the program, so they are shown as they are and nothing reported.
    // The connection and the login may need other settings.
    const auto serverWords = [&](std::initializer_list<const char*> parts) {
        // The first part in the order of the list wins, not the one that stands first in the text.
        // Whatever precedes it is cut off: "Hiba: Nincs kapcsolat a kiszolgálóval" becomes "Nincs
        // kapcsolat a kiszolgálóval".
        for (const char* p : parts)
            if (const qsizetype at = text.indexOf(QString::fromUtf8(p)); at >= 0)
                return text.mid(at);
        return QString();
    };
    if (const QString said =
            serverWords({"Megszakadt a kapcsolat a kiszolgálóval", "Nincs kapcsolat a kiszolgálóval",
                         "Nem érhető el a kiszolgáló", "A kiszolgáló jelszót kér",
                         "A kiszolgáló nem fogadta el a bejelentkezést", "A kiszolgáló nem engedi be"});
        !said.isEmpty()) {
        d.boxes << said;
        d.offerSettings = true;
        return d;
    }
    if (const QString said = serverWords(
            {"Nincs joga a(z)", "A táblákat egy másik program foglalja", "Megtelt a kiszolgáló lemeze"});
        !said.isEmpty()) {
        // offerSettings stays false, so these words are shown as a plain box without the offer to
        // open the settings.
        d.boxes << said;
        return d;
    }
    // No rule knew the text: there is no box, only the report question.
    d.askReport = true;
    return d;
}

QString ErrorLogLine(const QDateTime& when, const QString& windowName, const QString& errorText)
{
    // The default locale shapes the date and time, so the lines can look different from one
    // computer to another and are meant for reading, not for parsing.
    const QLocale loc;
    return loc.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           loc.toString(when.time(), QLocale::LongFormat) + QStringLiteral(" : ") + windowName +
           QStringLiteral(" - ") + errorText;
}

bool AppendErrorLog(const QString& logFile, const QString& line)
{
    QDir().mkpath(QFileInfo(logFile).absolutePath());
    QFile f(logFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QStringEncoder enc("windows-1250");
    QString l = line;
    // An entry has to stay on one line of the log. The pair goes first: "a\r\nb" becomes "a b",
    // where replacing the single characters first would leave two spaces.
    l.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The file is opened without text mode, so the line end is written here by hand and reaches
    // the file unchanged.
    const QByteArray bytes = enc(l + QStringLiteral("\r\n"));
    // A short write and the -1 of a failed one both differ from the size and give false.
    return f.write(bytes) == bytes.size();
}

QString ErrorLogFile(const QString& settingsFolder, const QString& programFile)
{
    // completeBaseName drops only the last extension: "program.v2.exe" logs to "program.v2.log".
    return QDir(settingsFolder).filePath(QFileInfo(programFile).completeBaseName() + QStringLiteral(".log"));
}

QString ReportQuestion(const QString& errorText)
{
    return QStringLiteral("Kérem, az alábbi hibaüzenetet az OK gombra kattintva küldje el nekünk:\r\n") +
           errorText + QStringLiteral("\r\nNyomja meg az OK gombot!");
}

QString ReportAddress(const QString& site, const QString& programFileName, const QString& windowName,
                      const QString& errorText)
{
    // An & or # in an error text would otherwise end the value early; & becomes %26, and accented
    // letters go as UTF-8 bytes, á as %C3%A1.
    auto enc = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    QString base = site;
    // Every trailing slash goes, since the path added below starts with its own.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/apperr.php?app=6&appnev=") +
           enc(QStringLiteral("Tov_Tekavo-") + programFileName) + QStringLiteral("&ver=22.0.0.255&form=") +
           enc(windowName) + QStringLiteral("&database=local&client=free&err=") + enc(errorText);
}

} // namespace tekavo
