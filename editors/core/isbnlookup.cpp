/*
 * Turns a book-data answer into values for the item's columns. The answer's key=value section is
 * first reduced to raw bytes by key, then a fixed rule table gives each key its column, its order
 * and its capitalisation. Answers from other sources can enter at the middle step with keys and
 * values of their own. The last step converts texts to column values and either hands them to a
 * callback or writes them into the row.
 */
#include "editors/core/isbnlookup.h"

#include "base/basicservices.h"
#include "store/dataset.h"
#include "store/helpers.h"
#include "store/storeerror.h"

#include <QDir>

namespace tekavo {

QString IsbnAnswerFile()
{
    return QDir(SettingsFolder).filePath(QStringLiteral("letolt.ini"));
}

QString IsbnRequestUrl(const QString& baseAddress, const QString& isbn)
{
    // The path brings its own slash, so the base address must end without one.
    return baseAddress + QStringLiteral("/qz.php?isbn=") + KeepDigits(isbn);
}

namespace {

// The key=value lines of one section, raw bytes, the first of each key.
QHash<QByteArray, QByteArray> sectionValues(const QByteArray& content, const QByteArray& section)
{
    QHash<QByteArray, QByteArray> values;
    bool inSection = false;
    for (QByteArray line : content.split('\n')) {
        // Trimming also removes the carriage return that a Windows line end leaves after the
        // split.
        line = line.trimmed();
        // A byte order mark before "[konyv]" would hide the bracket, and the whole section would
        // be missed.
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.mid(3).trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const int end = line.indexOf(']');
            // Only the file's side is lowered, so `section` must be passed in lower case. "[ Konyv
            // ]" matches "konyv"; a header without its closing bracket ends the current section.
            inSection = end > 0 && line.mid(1, end - 1).trimmed().toLower() == section;
            continue;
        }
        if (!inSection)
            continue;
        // The first equals sign divides the line, so "cim=A=B" gives the value "A=B". Lines
        // without one, or with nothing before it, are skipped.
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

struct KeyRule
{
    const char* key;
    const char* column;
    bool capitalise;
};

// The order is that of storing: a bad year stops after prgtipus_nev, leaving mufaj_nev unset. Keys
// must be lower case, as the parser lowers those it reads.
const KeyRule Keys[] = {
    {"szerzo", "szerzo", false},  {"cim", "cim", false},           {"oldal", "hossz", false},
    {"kiado", "kiado_nev", true}, {"nyelv", "prgtipus_nev", true}, {"kiadas", "kiadas", false},
    {"mufaj", "mufaj_nev", true},
};

} // namespace

IsbnAnswer ParseIsbnAnswer(const QByteArray& fileContent)
{
    return IsbnAnswerFromValues(sectionValues(fileContent, "konyv"));
}

IsbnAnswer IsbnAnswerFromValues(const IsbnAnswerValues& v, IsbnValueDecoding decoding)
{
    IsbnAnswer a;
    bool ok = false;
    // Any non-zero integer counts as found, not just 1.
    const int talalat = QString::fromLatin1(v.value("talalat", "0")).toInt(&ok);
    a.found = ok && talalat != 0;
    if (!a.found)
        return a;
    for (const KeyRule& k : Keys) {
        const QByteArray key(k.key);
        QString text;
        // A missing year becomes "0" and later the number 0, while a year that is present but
        // empty stays empty and makes ForEachIsbnValue throw.
        if (v.contains(key))
            text = decoding == IsbnValueDecoding::Utf8 ? QString::fromUtf8(v.value(key))
                                                       : Utf8ToHungarianText(v.value(key));
        else if (key == "kiadas")
            text = QStringLiteral("0");
        if (k.capitalise)
            text = CapitalizeWords(text);
        a.values << IsbnAnswer::Value{QString::fromLatin1(k.column), text};
    }
    return a;
}

void ForEachIsbnValue(const IsbnAnswer& answer,
                      const std::function<void(const QString& column, const QVariant& value)>& take)
{
    for (const IsbnAnswer::Value& v : answer.values) {
        if (v.column == QLatin1String("kiadas")) {
            bool ok = false;
            // Blanks around the year are accepted, but "1998-99" is not an integer and throws.
            const int year = v.text.trimmed().toInt(&ok);
            if (!ok)
                throw StoreError(QStringLiteral("'%1' nem érvényes egész szám.").arg(v.text));
            take(v.column, year);
        } else {
            take(v.column, v.text.isEmpty() ? QVariant() : QVariant(v.text));
        }
    }
}

void ApplyIsbnAnswer(Table& tbl, const IsbnAnswer& answer)
{
    ForEachIsbnValue(answer,
                     [&](const QString& column, const QVariant& value) { tbl.setValue(column, value); });
}

} // namespace tekavo
