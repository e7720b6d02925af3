#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace tekavo {

class Table;

// The book-data lookup by ISBN on the maker's web site, without a window.

// The answer file's name in the settings folder.
QString IsbnAnswerFile();
// Base address + "/qz.php?isbn=" + the ISBN's digits (hyphens, blanks and an X dropped).
QString IsbnRequestUrl(const QString& baseAddress, const QString& isbn);

// What the answer file says, in the order its values go into the item.
struct IsbnAnswer
{
    bool found = false;
    struct Value
    {
        QString column; // item column
        QString text;   // converted from UTF-8, capitalised where due
    };
    QList<Value> values; // szerzo, cim, hossz, kiado_nev, prgtipus_nev, kiadas, mufaj_nev
};

// An answer's keys (lower-case) with their values as UTF-8 bytes, before any conversion.
using IsbnAnswerValues = QHash<QByteArray, QByteArray>;

// How an answer's values become text: the maker's site through its conversion of the
// Hungarian letters (Utf8ToHungarian), other sources as the UTF-8 they are.
enum class IsbnValueDecoding
{
    HungarianLetters,
    Utf8
};

// `talalat` missing, 0 or not a number: not found. Otherwise every key in its order,
// converted from UTF-8 and capitalised where due; missing keys give empty texts, the
// year "0".
IsbnAnswer IsbnAnswerFromValues(const IsbnAnswerValues& values,
                                IsbnValueDecoding decoding = IsbnValueDecoding::HungarianLetters);

// Reads section "konyv" of the answer ("key=value" lines in UTF-8); sections and keys
// without regard to case. `talalat` missing, 0 or not a number: not found.
IsbnAnswer ParseIsbnAnswer(const QByteArray& fileContent);

// Hands each value of a found answer over as its item column takes it, in order: empty
// texts as null, the year as a number. A year that is there but empty or not an integer
// throws StoreError after the values before it were handed over.
void ForEachIsbnValue(const IsbnAnswer& answer,
                      const std::function<void(const QString& column, const QVariant& value)>& take);

// Stores a found answer into the item row (tbl in insert or edit state), in order;
// missing keys empty their columns and the year becomes 0. A year that is there but
// empty or not an integer throws StoreError after the values before it were stored.
void ApplyIsbnAnswer(Table& tbl, const IsbnAnswer& answer);

} // namespace tekavo
