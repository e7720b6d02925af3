#pragma once

// The search index's data inside: the upper-cased texts of every item, the orders of
// the sortable columns, and reading them from the store.

#include "catalogue/core/searchindex.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tekavo {

class Store;

namespace {
constexpr size_t npos = std::string_view::npos;

// Item views search targykor_nev, szerzo, cim, mufaj_nev, kiado_nev (fields 0..4); the
// search view has the item kind's name (altipus.altipus_nev) in place of targykor_nev
// (fields 1..5). Each field is followed by the separator, so that a word without it
// found in a row's run of fields lies inside one field.
constexpr int FieldCount = 6;
constexpr char Separator = '\x1F';
// Bytes after the last row's texts, so that a search may read sixteen bytes from any place
// inside a row.
constexpr size_t ArenaPadding = 16;
const char* const FieldNames[FieldCount] = {"targykor_nev", "szerzo",    "cim",
                                            "mufaj_nev",    "kiado_nev", "altipus_nev"};

enum RowFlags : uint8_t
{
    HasTipus = 1,   // the item view's inner join finds its tipus row
    HasAltipus = 2, // the search view's inner joins find tipus and altipus
    Irregular = 4,  // the row's field places are in Data::irregular (see there)
};

// The fields whose orders the index holds: every sortable column of the views.
const char* const OrderFields[] = {"sorszam",   "isbn",        "szerzo",       "cim",    "targykor_nev",
                                   "mufaj_nev", "kiado_nev",   "prgtipus_nev", "prgkod", "kotetszam",
                                   "hossz",     "minoseg_nev", "tartalom",     "tipus"};
} // namespace

// Which letters a text holds, a bit each: A..Z, 0..9 and the upper-case accented
// letters of Hungarian (two bytes each). A bit is set exactly when its bytes occur
// somewhere in the text, as a search for them would find them.
inline uint64_t textMask(const char* p, size_t n)
{
    uint64_t m = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 'A' && c <= 'Z')
            m |= uint64_t(1) << (c - 'A');
        else if (c >= '0' && c <= '9')
            m |= uint64_t(1) << (26 + c - '0');
        else if ((c == 0xC3 || c == 0xC5) && i + 1 < n) {
            const unsigned char d = static_cast<unsigned char>(p[i + 1]);
            int bit = -1;
            if (c == 0xC3) {
                static const unsigned char second[] = {0x81, 0x89, 0x8D, 0x93, 0x96, 0x9A, 0x9C};
                for (int k = 0; k < 7; ++k)
                    if (d == second[k])
                        bit = 36 + k;
            } else if (d == 0x90) {
                bit = 43; // Ő
            } else if (d == 0xB0) {
                bit = 44; // Ű
            }
            if (bit >= 0)
                m |= uint64_t(1) << bit;
        }
    }
    return m;
}

// Whether a word is one of those letters alone: its bit then answers for it.
inline bool isMaskLetter(std::string_view w)
{
    return (w.size() == 1 || w.size() == 2) && textMask(w.data(), w.size()) != 0 &&
           (w.size() == 1 || static_cast<unsigned char>(w[0]) >= 0xC0);
}

struct SearchIndex::Data
{
    std::vector<qint64> rowids; // ascending
    std::vector<uint8_t> types; // the item type when it is one of the views' 1..9, else 0
    std::vector<uint8_t> flags;
    std::vector<uint8_t> nulls; // bit f: field f is NULL
    std::string arena;          // upper-cased texts, each field followed by the separator
    // Where each row's fields begin in the arena; one more at the end. The fields are
    // found from there by their separators, and the runs the searches look at by the
    // lengths of the first and the last field: six bytes a row instead of a place for
    // each field. A row where that does not hold (the separator inside a text, a first
    // or last field of 255 bytes or more) is flagged Irregular and keeps its places here.
    std::vector<uint32_t> start;
    std::vector<uint8_t> firstLen, lastLen;
    std::vector<uint32_t> irregularRows;  // ascending
    std::vector<uint32_t> irregularStart; // FieldCount + 1 places for each of them
    std::vector<uint32_t> viewRows[10];   // the rows of each view: 0 the search view, 1..9 the item views
    // The letters of each row's searched fields (textMask): [0] fields 0..4, as the item
    // views search them, [1] fields 1..5, as the search view does. A row without a
    // word's letters is passed over without its texts being read.
    std::vector<uint64_t> letters[2];

    size_t rows() const { return rowids.size(); }
    // Just past the next separator from p, or the row's end `e` when there is none.
    size_t afterSeparator(size_t p, size_t e) const
    {
        const void* s = p < e ? std::memchr(arena.data() + p, Separator, e - p) : nullptr;
        return s ? size_t(static_cast<const char*>(s) - arena.data()) + 1 : e;
    }
    size_t irregularIndex(size_t r) const
    {
        return size_t(std::lower_bound(irregularRows.begin(), irregularRows.end(), uint32_t(r)) -
                      irregularRows.begin());
    }
    // Start of field f (0..FieldCount: FieldCount is the end of the row) in the arena.
    size_t fieldStart(size_t r, int f) const
    {
        if (flags[r] & Irregular)
            return irregularStart[irregularIndex(r) * (FieldCount + 1) + size_t(f)];
        size_t p = start[r];
        const size_t e = start[r + 1];
        if (f == FieldCount)
            return e;
        for (int i = 0; i < f; ++i)
            p = afterSeparator(p, e);
        return p;
    }
    std::string_view field(size_t r, int f) const
    {
        const size_t a = fieldStart(r, f);
        const size_t b = (flags[r] & Irregular) ? fieldStart(r, f + 1) : afterSeparator(a, start[r + 1]);
        return std::string_view(arena.data() + a, b > a ? b - a - 1 : 0);
    }
    // The five searched fields of a row with their separators between them: 0..4 for
    // the item views, 1..5 for the search view.
    std::string_view run(size_t r, bool searchView) const
    {
        if (flags[r] & Irregular) {
            const int first = searchView ? 1 : 0;
            const size_t a = fieldStart(r, first), b = fieldStart(r, first + 5);
            return std::string_view(arena.data() + a, b - a - 1);
        }
        const size_t a = start[r] + (searchView ? size_t(firstLen[r]) + 1 : 0);
        const size_t b = start[r + 1] - 1 - (searchView ? 0 : size_t(lastLen[r]) + 1);
        return std::string_view(arena.data() + a, b - a);
    }
    bool inView(size_t r, int viewType) const
    {
        if (viewType == 0)
            return (flags[r] & HasAltipus) != 0;
        return viewType > 0 && types[r] == viewType && (flags[r] & HasTipus) != 0;
    }
    int position(qint64 rowid) const
    {
        const auto it = std::lower_bound(rowids.begin(), rowids.end(), rowid);
        return it != rowids.end() && *it == rowid ? int(it - rowids.begin()) : -1;
    }
};

// A column's rank by row: two bytes a row when its distinct values are few.
struct Ranks
{
    std::vector<uint16_t> narrow;
    std::vector<uint32_t> wide;
    size_t size() const { return wide.empty() ? narrow.size() : wide.size(); }
    uint32_t operator[](size_t r) const { return wide.empty() ? narrow[r] : wide[r]; }
    void assign(std::vector<uint32_t>&& ranks)
    {
        if (std::all_of(ranks.begin(), ranks.end(), [](uint32_t x) { return x <= 0xFFFF; })) {
            narrow.assign(ranks.begin(), ranks.end());
            wide.clear();
        } else {
            wide = std::move(ranks);
            narrow.clear();
        }
    }
};

// Per field, the rank of each row's value in the order ORDER BY gives (equal values,
// equal ranks); rows of equal rank come in the order of their item key az.
struct SearchIndex::Orders
{
    std::vector<QString> fields;
    std::vector<Ranks> ranks;
    const Ranks* find(const QString& field) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
                return &ranks[i];
        return nullptr;
    }
    Ranks kindRank; // search view's "altipus_nev": rank by row
    bool hasKind = false;
    std::vector<qint64> az; // the item key by row, when every row has an integer one
    bool hasAz = false;
    bool azIsRowid = false; // the key is the row's rowid in every row: `az` is left empty
    const qint64* keys(const Data& d) const { return azIsRowid ? d.rowids.data() : az.data(); }
    // Each view's rows in the order of their keys, where that is not the rows' own order.
    std::vector<uint32_t> byAz[10];
    bool rowsInAzOrder = true;
};

struct SearchIndex::Loader
{
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> readingKeptFile{false}; // the texts come from the kept file: soon
    std::mutex mutex;
    std::shared_ptr<const Data> data;
    std::shared_ptr<const Orders> orders;
    qint64 stamp = -1;
    SearchIndex::LoadTimes times;
};

namespace searchindexdata {

using Data = SearchIndex::Data;
using Orders = SearchIndex::Orders;

// The monotonic clock and the calling thread's processor clock, in milliseconds.
struct Clocks
{
    double wallMs, cpuMs;
    Clocks()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        wallMs = double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        cpuMs = double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
};

// A stored item type as the views' conditions meet it: 1..9, else 0 (in no item view).
inline uint8_t typeCode(qint64 type)
{
    return type >= 1 && type <= 9 ? uint8_t(type) : uint8_t(0);
}

// Every item's upper-cased search texts, read in one pass.
std::shared_ptr<Data> readTexts(Store& store, const std::atomic<bool>& cancel);
// The ranks of every sortable column's values, in the views' order.
std::shared_ptr<Orders> readOrders(Store& store, const Data& data, const std::atomic<bool>& cancel);

// The file in `folder` that keeps the index of the catalogue between runs: the catalogue
// file of a folder, or the address of a server.
QString indexFileName(const QString& folder, const QString& catalogue);
// Writes the texts and orders read from the catalogue at `contentVersion` (Store::contentVersion).
bool saveIndexFile(const QString& file, const QByteArray& contentVersion, const Data& d, const Orders& o);
// Reads them back when the file was made from the catalogue's content as it is now
// (`contentVersion`) and by the same text rules; false otherwise.
bool loadIndexFile(const QString& file, const QByteArray& contentVersion, std::shared_ptr<Data>& data,
                   std::shared_ptr<Orders>& orders, const std::atomic<bool>& cancel);

} // namespace searchindexdata
} // namespace tekavo
