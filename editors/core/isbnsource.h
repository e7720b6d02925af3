#pragma once

#include "editors/core/isbnlookup.h"

#include <functional>
#include <optional>

class QJsonObject;
class QObject;

namespace tekavo {

// Where books are looked up by ISBN: the maker's web site or the public Open Library
// book database (settings "Web"/"IsbnSource": "site" or "openlibrary").
enum class IsbnSource
{
    Site,
    OpenLibrary
};

// The source of the settings file; Open Library unless "site" is set.
IsbnSource ConfiguredIsbnSource();
// "Web"/"OpenLibraryUrl", https://openlibrary.org unless set; no slash at the end.
QString OpenLibraryBaseAddress();

// The ISBN as Open Library knows it: its digits, and the check X of a ten-character ISBN.
QString OpenLibraryIsbn(const QString& isbn);
// Base address + "/api/books?bibkeys=ISBN:<isbn>&format=json&jscmd=data".
QString OpenLibraryRequestUrl(const QString& baseAddress, const QString& isbn);
// Open Library's JSON answer put into the site's answer keys: found when the answer
// describes a book; authors' names joined with ", ", title with its subtitle after " : ",
// pages (a whole number from 1 to 100000, else missing), the first publisher, the
// language, the year of the publishing date, the first subject. A book it does not know
// ("{}") or an answer that is not JSON: not found. The values are UTF-8.
IsbnAnswerValues OpenLibraryValues(const QByteArray& json);
// The same for one book's object of an answer (the value under its "ISBN:…" key), so that
// an answer about several books is read book by book; an empty object: not found.
IsbnAnswerValues OpenLibraryBookValues(const QJsonObject& book);

// The request to the source and the reading of its answer: the site's answer through its
// conversion of the Hungarian letters, Open Library's JSON as the UTF-8 it is, so that
// every letter (ç, ñ, ł, …) arrives unchanged.
QString IsbnLookupUrl(IsbnSource source, const QString& isbn);
IsbnAnswer ParseIsbnSourceAnswer(IsbnSource source, const QByteArray& answer);

// Looks the book up through the configured source and waits for the answer (about ten
// seconds at most). Nothing when no answer came: no network, a timeout, a server error.
std::optional<IsbnAnswer> LookupIsbn(const QString& isbn);
// The same without waiting: `done` runs later on this thread, unless `context` was
// destroyed first.
void StartIsbnLookup(const QString& isbn, QObject* context,
                     std::function<void(const std::optional<IsbnAnswer>& answer)> done);

} // namespace tekavo
