// Book data by ISBN from the configured source, without a window.
#include "editors/core/isbnsource.h"

#include "base/basicservices.h"
#include "online/core/download.h"
#include "store/helpers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

#include <unicode/uloc.h>

namespace tekavo {

namespace {

// A language code ("hun", "ger", "en") as its Hungarian name ("magyar", "német", "angol");
// the code itself when it names no language known here.
QString hungarianLanguageName(const QString& code)
{
    // Accepts two-letter codes and both three-letter forms, so "de", "ger" and "deu" all lead to
    // German.
    const QLocale::Language lang =
        QLocale::codeToLanguage(code, QLocale::ISO639Part1 | QLocale::ISO639Part2B | QLocale::ISO639Part2T);
    if (lang == QLocale::AnyLanguage || lang == QLocale::C)
        return code;
    // The two-letter code is preferred as the tag for ICU; a language that has none keeps its
    // longer code.
    QString tag = QLocale::languageToCode(lang, QLocale::ISO639Part1);
    if (tag.isEmpty())
        tag = QLocale::languageToCode(lang);
    UChar name[64];
    UErrorCode status = U_ZERO_ERROR;
    // ICU returns the full length of the name. A name longer than 64 units sets an error status
    // and is dropped; one of exactly 64 is only a warning, so the length is still bounded when the
    // text is built.
    const int32_t n = uloc_getDisplayLanguage(tag.toLatin1().constData(), "hu", name, 64, &status);
    const QString text = U_SUCCESS(status)
                             ? QString::fromUtf16(reinterpret_cast<const char16_t*>(name), qMin(n, 64))
                             : QString();
    // ICU gives back the tag itself when it has no name for it; the caller's own code is returned
    // then.
    return text.isEmpty() || text == tag ? code : text;
}

// The first "name" of an array of objects ("publishers", "subjects").
QString firstName(const QJsonValue& list)
{
    // A value that is missing or not an array reads as an empty array, so the result is simply
    // empty. Entries may be plain texts or objects, and blank names are passed over in favour of
    // the next one.
    for (const QJsonValue& v : list.toArray()) {
        const QString name =
            v.isString() ? v.toString() : v.toObject().value(QLatin1String("name")).toString();
        if (!name.trimmed().isEmpty())
            return name.trimmed();
    }
    return QString();
}

// "languages" as names or as keys ("/languages/hun").
QString firstLanguage(const QJsonValue& list)
{
    for (const QJsonValue& v : list.toArray()) {
        const QJsonObject o = v.toObject();
        // A name given in the answer is used as it stands, without translation. Only when it is
        // blank is the last part of the key translated: "/languages/hun" gives "hun", then
        // "magyar".
        QString name = v.isString() ? v.toString() : o.value(QLatin1String("name")).toString();
        if (name.trimmed().isEmpty())
            name =
                hungarianLanguageName(o.value(QLatin1String("key")).toString().section(QLatin1Char('/'), -1));
        if (!name.trimmed().isEmpty())
            return name.trimmed();
    }
    return QString();
}

// A number of pages, as a number or a text of one: a whole number from 1 to
// MaxPages; anything else (a fraction, 1e308, a negative number, words) is no number of
// pages and counts as missing.
constexpr double MaxPages = 100000;
QString pageCount(const QJsonValue& value)
{
    double pages = 0;
    if (value.isDouble()) {
        pages = value.toDouble();
    } else {
        bool ok = false;
        pages = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return QString();
    }
    // The range is checked before the cast, because converting a double such as 1e308 to an
    // integer is undefined. 350 and "350" pass as "350"; 350.5 and 0 count as missing.
    if (!std::isfinite(pages) || pages < 1 || pages > MaxPages || pages != std::floor(pages))
        return QString();
    return QString::number(qint64(pages));
}

// Open Library's answer holds one object per ISBN asked, keyed "ISBN:…".
QJsonObject bookOf(const QJsonObject& root)
{
    // The first matching entry with an object as its value wins, so an answer about several books
    // needs OpenLibraryBookValues for each of them.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key().startsWith(QLatin1String("ISBN:"), Qt::CaseInsensitive) && it.value().isObject())
            return it.value().toObject();
    return {};
}

std::optional<IsbnAnswer> readAnswer(IsbnSource source, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads no more than the limit, then closes the file before removing it, since Windows does
    // not delete an open file. Each answer is therefore read once. An empty optional means the
    // file could not be opened, which differs from an answer that says "not found".
    const QByteArray content = f.read(BookDownloadLimit);
    f.close();
    QFile::remove(file);
    return ParseIsbnSourceAnswer(source, content);
}

} // namespace

IsbnSource ConfiguredIsbnSource()
{
    const QString s = IniReadStr(QStringLiteral("Web"), QStringLiteral("IsbnSource"), QString()).trimmed();
    // Case and surrounding blanks do not matter, so " Site " selects the site. A missing or
    // misspelt value falls to Open Library.
    return s.compare(QLatin1String("site"), Qt::CaseInsensitive) == 0 ? IsbnSource::Site
                                                                      : IsbnSource::OpenLibrary;
}

QString OpenLibraryBaseAddress()
{
    // Blanks are trimmed before the slashes; a blank at the end would otherwise hide the slash to
    // be removed.
    return WithoutTrailingSlashes(IniReadStr(QStringLiteral("Web"), QStringLiteral("OpenLibraryUrl"),
                                             QStringLiteral("https://openlibrary.org"))
                                      .trimmed());
}

QString OpenLibraryIsbn(const QString& isbn)
{
    QString kept;
    // Only ASCII digits are kept, because isDigit() also accepts the digits of other scripts.
    for (const QChar c : isbn)
        if (c.isDigit() && c.unicode() < 128)
            kept += c;
        else if (c == QLatin1Char('x') || c == QLatin1Char('X'))
            kept += QLatin1Char('X');
    static const QRegularExpression isbn10(QStringLiteral("^[0-9]{9}X$"));
    // An X counts only as the tenth character: "0-8044-2957-x" gives "080442957X". With an X
    // anywhere else, or another length, only the digits remain.
    return isbn10.match(kept).hasMatch() ? kept : KeepDigits(isbn);
}

QString OpenLibraryRequestUrl(const QString& baseAddress, const QString& isbn)
{
    return baseAddress + QStringLiteral("/api/books?bibkeys=ISBN:") + OpenLibraryIsbn(isbn) +
           QStringLiteral("&format=json&jscmd=data");
}

IsbnAnswerValues OpenLibraryValues(const QByteArray& json)
{
    // Bytes that are not JSON give an empty document, hence an empty book and no "talalat" key,
    // which IsbnAnswerFromValues reads as not found.
    return OpenLibraryBookValues(bookOf(QJsonDocument::fromJson(json).object()));
}

IsbnAnswerValues OpenLibraryBookValues(const QJsonObject& book)
{
    IsbnAnswerValues v;
    if (book.isEmpty())
        return v;
    // The parser of the common keys needs this one; without it the book would count as not found
    // whatever else is filled in.
    v.insert("talalat", "1");
    // Empty texts are left out rather than stored. This matters for the year: a missing "kiadas"
    // becomes 0, but an empty one would throw when the answer is applied.
    auto put = [&](const char* key, const QString& text) {
        if (!text.isEmpty())
            v.insert(key, text.toUtf8());
    };
    QStringList authors;
    // Entries without a usable name are skipped, so the joined text has no stray commas.
    for (const QJsonValue& a : book.value(QLatin1String("authors")).toArray()) {
        const QString name = a.toObject().value(QLatin1String("name")).toString().trimmed();
        if (!name.isEmpty())
            authors << name;
    }
    put("szerzo", authors.join(QStringLiteral(", ")));
    QString title = book.value(QLatin1String("title")).toString().trimmed();
    const QString subtitle = book.value(QLatin1String("subtitle")).toString().trimmed();
    if (!subtitle.isEmpty())
        title += QStringLiteral(" : ") + subtitle;
    put("cim", title);
    put("oldal", pageCount(book.value(QLatin1String("number_of_pages"))));
    put("kiado", firstName(book.value(QLatin1String("publishers"))));
    put("nyelv", firstLanguage(book.value(QLatin1String("languages"))));
    // "1998", "March 1998", "1998-03-01", "c1998": the year; a date without one stays 0.
    static const QRegularExpression year(QStringLiteral("(?<![0-9])[0-9]{4}(?![0-9])"));
    // The first group of exactly four digits is taken: "1998-2001" gives 1998, while "19980301"
    // gives nothing because its digits run on.
    put("kiadas", year.match(book.value(QLatin1String("publish_date")).toString()).captured());
    put("mufaj", firstName(book.value(QLatin1String("subjects"))));
    return v;
}

QString IsbnLookupUrl(IsbnSource source, const QString& isbn)
{
    return source == IsbnSource::Site ? IsbnRequestUrl(WebBaseAddress(), isbn)
                                      : OpenLibraryRequestUrl(OpenLibraryBaseAddress(), isbn);
}

// The source must be the one the request was made for, since the two answers differ in format and
// in how their letters are decoded.
IsbnAnswer ParseIsbnSourceAnswer(IsbnSource source, const QByteArray& answer)
{
    return source == IsbnSource::Site
               ? ParseIsbnAnswer(answer)
               : IsbnAnswerFromValues(OpenLibraryValues(answer), IsbnValueDecoding::Utf8);
}

std::optional<IsbnAnswer> LookupIsbn(const QString& isbn)
{
    const IsbnSource source = ConfiguredIsbnSource();
    const QString file = IsbnAnswerFile();
    // An answer left from an earlier lookup must not be taken for this one.
    QFile::remove(file);
    QString error;
    if (!DownloadFileWait(IsbnLookupUrl(source, isbn), file, error, false, BookDownloadLimit))
        return std::nullopt;
    return readAnswer(source, file);
}

void StartIsbnLookup(const QString& isbn, QObject* context,
                     std::function<void(const std::optional<IsbnAnswer>& answer)> done)
{
    // Read once and captured by value, so a setting changed during the wait cannot pair this
    // answer with the other source's parser.
    const IsbnSource source = ConfiguredIsbnSource();
    const QString file = IsbnAnswerFile();
    QFile::remove(file);
    DownloadFileAsync(
        IsbnLookupUrl(source, isbn), file, context,
        [source, file, done](const QString& error) {
            // An error gives an empty optional without touching the file; an answer that arrived
            // is read and removed before `done` sees it.
            done(error.isEmpty() ? readAnswer(source, file) : std::nullopt);
        },
        BookDownloadLimit);
}

} // namespace tekavo
