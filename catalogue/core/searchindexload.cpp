#include "catalogue/core/searchindexdata.h"

#include "catalogue/core/views.h"
#include "store/dialect.h"
#include "store/helpers.h"
#include "store/rowreader.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QDeadlineTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

namespace tekavo::searchindexdata {

namespace {

// Appends a field's upper-cased text (nothing for NULL) and the separator; the ASCII
// letters folded as SQLite's LIKE folds them. `place`: where the field begins.
void appendField(Data& d, const RowReader& q, int col, uint8_t& nulls, int f, uint32_t& place)
{
    place = uint32_t(d.arena.size());
    const std::string_view text = q.text(col);
    if (text.data() == nullptr && q.kind(col) == RowReader::Kind::Null) {
        nulls |= uint8_t(1u << f);
    } else {
        const size_t start = d.arena.size();
        if (appendUpperUtf8(LikePattern::untilNul(text), d.arena)) {
            std::string tail = d.arena.substr(start);
            LikePattern::foldAscii(tail);
            d.arena.replace(start, std::string::npos, tail);
        }
    }
    d.arena += Separator;
}

// Notes where the row just appended begins (`place`: its fields' starts) and the lengths
// of its first and last field, or, when its fields cannot be found by their separators
// and those lengths, its places themselves.
void finishRow(Data& d, const uint32_t (&place)[FieldCount])
{
    const uint32_t end = uint32_t(d.arena.size());
    const size_t first = place[1] - place[0] - 1, last = end - place[FieldCount - 1] - 1;
    const size_t separators = size_t(std::count(d.arena.begin() + place[0], d.arena.end(), Separator));
    const char* a = d.arena.data();
    const uint64_t firstField = textMask(a + place[0], place[1] - place[0]);
    const uint64_t middle = textMask(a + place[1], place[FieldCount - 1] - place[1]);
    const uint64_t lastField = textMask(a + place[FieldCount - 1], end - place[FieldCount - 1]);
    d.letters[0].push_back(firstField | middle);
    d.letters[1].push_back(middle | lastField);
    d.start.push_back(place[0]);
    if (first < 255 && last < 255 && separators == FieldCount) {
        d.firstLen.push_back(uint8_t(first));
        d.lastLen.push_back(uint8_t(last));
        return;
    }
    d.firstLen.push_back(0);
    d.lastLen.push_back(0);
    d.flags.back() |= Irregular;
    d.irregularRows.push_back(uint32_t(d.rows() - 1));
    d.irregularStart.insert(d.irregularStart.end(), std::begin(place), std::end(place));
    d.irregularStart.push_back(end);
}

void finishTexts(Data& d)
{
    d.start.push_back(uint32_t(d.arena.size()));
    d.arena.append(ArenaPadding, '\0');
    for (uint32_t r = 0; r < d.rows(); ++r)
        for (int v = 0; v < 10; ++v)
            if (d.inView(r, v))
                d.viewRows[v].push_back(r);
    for (auto& rows : d.viewRows)
        rows.shrink_to_fit();
    d.arena.shrink_to_fit();
    d.rowids.shrink_to_fit();
    d.types.shrink_to_fit();
    d.flags.shrink_to_fit();
    d.nulls.shrink_to_fit();
    d.start.shrink_to_fit();
    d.firstLen.shrink_to_fit();
    d.lastLen.shrink_to_fit();
    d.letters[0].shrink_to_fit();
    d.letters[1].shrink_to_fit();
}

QString itemFields(Store& store)
{
    const QStringList names = store.fieldNames(QStringLiteral("konyv"));
    QString fields;
    for (int f = 0; f < 5; ++f) {
        const QString name = QString::fromLatin1(FieldNames[f]);
        fields += names.contains(name, Qt::CaseInsensitive) ? QStringLiteral(", konyv.") + name
                                                            : QStringLiteral(", NULL");
    }
    return fields;
}

// The texts read through the joins of the views, row by row: right for any shape of the
// kinds' tables and any stored value of konyv.tipus.
std::shared_ptr<Data> readTextsJoined(Store& store, const std::atomic<bool>& cancel)
{
    auto d = std::make_shared<Data>();
    RowReader q(
        store,
        QStringLiteral(
            "SELECT konyv.rowid, konyv.tipus, tipus.tipus IS NOT NULL, altipus.altipus IS NOT NULL") +
            itemFields(store) +
            QStringLiteral(", altipus.altipus_nev FROM konyv LEFT JOIN tipus ON (konyv.tipus = tipus.tipus) "
                           "LEFT JOIN altipus ON (tipus.altipus = altipus.altipus) ORDER BY konyv.rowid"));
    int n = 0;
    while (q.step()) {
        if ((++n & 1023) == 0 && cancel.load(std::memory_order_relaxed))
            return nullptr;
        d->rowids.push_back(q.int64(0));
        qint64 type = -1;
        if (q.kind(1) == RowReader::Kind::Integer)
            type = q.int64(1);
        else if (q.kind(1) == RowReader::Kind::Real && q.real(1) == double(qint64(q.real(1))))
            type = qint64(q.real(1));
        d->types.push_back(typeCode(type));
        uint8_t flags = 0;
        if (q.int64(2) != 0)
            flags |= HasTipus;
        if (q.int64(2) != 0 && q.int64(3) != 0)
            flags |= HasAltipus;
        d->flags.push_back(flags);
        uint8_t nulls = 0;
        uint32_t place[FieldCount];
        for (int f = 0; f < FieldCount; ++f)
            appendField(*d, q, 4 + f, nulls, f, place[f]);
        d->nulls.push_back(nulls);
        finishRow(*d, place);
    }
    finishTexts(*d);
    return d;
}

} // namespace

std::shared_ptr<Data> readTexts(Store& store, const std::atomic<bool>& cancel)
{
    // The kinds are few: their joins are made once here, and each item finds its kind
    // by number. That holds while every tipus is one integer row and every item's
    // tipus an integer (a join of integers matches equal numbers only); otherwise the
    // rows are read through the joins themselves.
    struct Kind
    {
        uint8_t flags = HasTipus;
        bool nameNull = true;
        std::string upperName;
    };
    std::unordered_map<qint64, Kind> kinds;
    {
        RowReader k(store,
                    QStringLiteral("SELECT tipus.tipus, altipus.altipus IS NOT NULL, altipus.altipus_nev "
                                   "FROM tipus LEFT JOIN altipus ON (tipus.altipus = altipus.altipus)"));
        while (k.step()) {
            if (k.kind(0) != RowReader::Kind::Integer)
                return readTextsJoined(store, cancel);
            Kind kind;
            if (k.int64(1) != 0)
                kind.flags |= HasAltipus;
            if (k.kind(2) != RowReader::Kind::Null) {
                kind.nameNull = false;
                if (appendUpperUtf8(LikePattern::untilNul(k.text(2)), kind.upperName))
                    LikePattern::foldAscii(kind.upperName);
            }
            if (!kinds.emplace(k.int64(0), std::move(kind)).second)
                return readTextsJoined(store, cancel); // a kind met twice repeats its items
        }
    }
    auto d = std::make_shared<Data>();
    RowReader q(store, QStringLiteral("SELECT konyv.rowid, konyv.tipus") + itemFields(store) +
                           QStringLiteral(" FROM konyv ORDER BY konyv.rowid"));
    const Kind none{0, true, {}};
    int n = 0;
    while (q.step()) {
        if ((++n & 1023) == 0 && cancel.load(std::memory_order_relaxed))
            return nullptr;
        if (q.kind(1) != RowReader::Kind::Integer && q.kind(1) != RowReader::Kind::Null)
            return readTextsJoined(store, cancel);
        d->rowids.push_back(q.int64(0));
        const qint64 type = q.kind(1) == RowReader::Kind::Integer ? q.int64(1) : -1;
        d->types.push_back(typeCode(type));
        const auto it = q.kind(1) == RowReader::Kind::Integer ? kinds.find(type) : kinds.end();
        const Kind& kind = it != kinds.end() ? it->second : none;
        d->flags.push_back(kind.flags);
        uint8_t nulls = 0;
        uint32_t place[FieldCount];
        for (int f = 0; f < 5; ++f)
            appendField(*d, q, 2 + f, nulls, f, place[f]);
        place[5] = uint32_t(d->arena.size());
        if (kind.nameNull || !(kind.flags & HasAltipus))
            nulls |= uint8_t(1u << 5);
        else
            d->arena += kind.upperName;
        d->arena += Separator;
        d->nulls.push_back(nulls);
        finishRow(*d, place);
    }
    finishTexts(*d);
    return d;
}

// A value as ORDER BY compares it: NULL, then numbers, then texts by the column's collation.
struct SortValue
{
    int cls = 0; // 0 null, 1 number, 2 text
    long double num = 0;
    std::string key; // text: collation key or the bytes
};

bool lessValue(const SortValue& a, const SortValue& b)
{
    if (a.cls != b.cls)
        return a.cls < b.cls;
    if (a.cls == 1)
        return a.num < b.num;
    return a.key < b.key; // std::string compares bytes as unsigned
}

bool sameValue(const SortValue& a, const SortValue& b)
{
    return a.cls == b.cls && a.num == b.num && a.key == b.key;
}

// One column's values as read, compactly: a kind per row and a number or a text's place.
struct ColumnValues
{
    std::vector<uint8_t> kind; // 0 null, 1 number, 2 text, 3 other (a blob: not ranked here)
    std::vector<long double> num;
    std::vector<uint32_t> off; // text: start in `text`; its end is the next text's start
    std::string text;
    std::vector<uint32_t> end;
};

// Ranks of the column's values in SQLite's ORDER BY order (equal values, equal rank);
// false when a value cannot be ranked here.
bool rankValues(const ColumnValues& v, bool hu, std::vector<uint32_t>& ranks)
{
    const size_t n = v.kind.size();
    std::unordered_map<std::string_view, uint32_t> textIds;
    std::unordered_map<long double, uint32_t> numIds;
    std::vector<SortValue> distinct;
    std::vector<uint32_t> ids(n);
    int nullId = -1;
    HuSortKeys collator;
    std::string key;
    for (size_t r = 0; r < n; ++r) {
        switch (v.kind[r]) {
        case 0:
            if (nullId < 0) {
                nullId = int(distinct.size());
                distinct.push_back(SortValue{0, 0, {}});
            }
            ids[r] = uint32_t(nullId);
            break;
        case 1: {
            auto [it, added] = numIds.try_emplace(v.num[r], uint32_t(distinct.size()));
            if (added)
                distinct.push_back(SortValue{1, v.num[r], {}});
            ids[r] = it->second;
            break;
        }
        case 2: {
            const std::string_view t(v.text.data() + v.off[r], v.end[r] - v.off[r]);
            auto [it, added] = textIds.try_emplace(t, uint32_t(distinct.size()));
            if (added) {
                SortValue sv{2, 0, {}};
                if (hu) {
                    if (!collator.key(t, key))
                        return false;
                    sv.key = key;
                } else {
                    sv.key.assign(t);
                }
                distinct.push_back(std::move(sv));
            }
            ids[r] = it->second;
            break;
        }
        default:
            return false;
        }
    }
    std::vector<uint32_t> order(distinct.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return lessValue(distinct[a], distinct[b]); });
    std::vector<uint32_t> rankOf(distinct.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && !sameValue(distinct[order[i - 1]], distinct[order[i]]))
            ++rank;
        rankOf[order[i]] = rank;
    }
    ranks.resize(n);
    for (size_t r = 0; r < n; ++r)
        ranks[r] = rankOf[ids[r]];
    return true;
}

// The ranks of every field the views sort by: the values are read in one pass and
// kept compactly, then ranked one column at a time.
std::shared_ptr<Orders> readOrders(Store& store, const Data& data, const std::atomic<bool>& cancel)
{
    auto o = std::make_shared<Orders>();
    const QStringList names = store.fieldNames(QStringLiteral("konyv"));
    QStringList cols, exprs, colls;
    for (const char* f : OrderFields) {
        const QString name = QString::fromLatin1(f);
        if (!names.contains(name, Qt::CaseInsensitive))
            continue;
        const QString coll = columnCollation(store, QStringLiteral("konyv"), name);
        if (coll.compare(QLatin1String("HU"), Qt::CaseInsensitive) != 0 &&
            coll.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
            continue; // another collation: the store sorts
        cols << name;
        exprs << QStringLiteral("konyv.") + name;
        colls << coll;
    }
    // The search view's "altipus_nev" is the expression of its select list; it has no collation.
    exprs << QStringLiteral("altipus.altipus_nev || ' / ' || tipus.tipus_nev");
    colls << QStringLiteral("BINARY");
    const int n = int(exprs.size());
    std::vector<ColumnValues> values(static_cast<size_t>(n));
    for (ColumnValues& v : values) {
        v.kind.reserve(data.rows());
        v.off.reserve(data.rows());
        v.end.reserve(data.rows());
    }
    auto& az = o->az;
    az.reserve(data.rows());
    bool azIntegers = true;
    RowReader q(store, QStringLiteral("SELECT konyv.rowid, konyv.az, ") + exprs.join(QStringLiteral(", ")) +
                           QStringLiteral(" FROM konyv LEFT JOIN tipus ON (konyv.tipus = tipus.tipus) "
                                          "LEFT JOIN altipus ON (tipus.altipus = altipus.altipus) "
                                          "ORDER BY konyv.rowid"));
    size_t row = 0;
    while (q.step()) {
        if ((row & 1023) == 0 && cancel.load(std::memory_order_relaxed))
            return nullptr;
        if (row >= data.rows() || q.int64(0) != data.rowids[row])
            return nullptr; // the catalogue changed between the reads
        ++row;
        azIntegers = azIntegers && q.kind(1) == RowReader::Kind::Integer;
        az.push_back(azIntegers ? q.int64(1) : 0);
        for (int c = 0; c < n; ++c) {
            ColumnValues& v = values[size_t(c)];
            const int col = c + 2;
            const RowReader::Kind k = q.kind(col);
            long double num = 0;
            uint8_t kind = 3;
            if (k == RowReader::Kind::Null) {
                kind = 0;
            } else if (k == RowReader::Kind::Integer) {
                kind = 1;
                num = (long double)q.int64(col);
            } else if (k == RowReader::Kind::Real) {
                kind = 1;
                num = (long double)q.real(col);
            } else if (k == RowReader::Kind::Text) {
                kind = 2;
            }
            v.kind.push_back(kind);
            if (kind == 1) {
                if (v.num.empty())
                    v.num.reserve(data.rows());
                v.num.resize(v.kind.size());
                v.num.back() = num;
            }
            v.off.push_back(uint32_t(v.text.size()));
            if (kind == 2)
                v.text.append(q.text(col));
            v.end.push_back(uint32_t(v.text.size()));
        }
    }
    if (row != data.rows())
        return nullptr;
    // Ties between equal values break by the key: a key that is not an integer in
    // every row (an old catalogue's) leaves the orders to the store.
    o->hasAz = azIntegers;
    if (azIntegers && az == data.rowids) {
        o->azIsRowid = true; // the key is the rowid itself: nothing more to keep
        std::vector<qint64>().swap(az);
    } else if (!azIntegers) {
        std::vector<qint64>().swap(az);
    } else if (!std::is_sorted(az.begin(), az.end())) {
        // The keys are not in the rows' order: each view's rows by key, once.
        o->rowsInAzOrder = false;
        for (int view = 0; view < 10; ++view) {
            o->byAz[view] = data.viewRows[view];
            std::stable_sort(o->byAz[view].begin(), o->byAz[view].end(),
                             [&az](uint32_t a, uint32_t b) { return az[a] < az[b]; });
        }
    }
    for (int c = 0; c < n; ++c) {
        ColumnValues& v = values[size_t(c)];
        v.num.resize(v.kind.size());
        std::vector<uint32_t> ranks;
        const bool hu = colls.at(c).compare(QLatin1String("HU"), Qt::CaseInsensitive) == 0;
        const bool ok = rankValues(v, hu, ranks);
        v = ColumnValues(); // this column's values are no longer needed
        if (cancel.load())
            return nullptr;
        if (!ok)
            continue;
        if (c == n - 1) {
            o->kindRank.assign(std::move(ranks));
            o->hasKind = true;
        } else {
            o->fields.push_back(cols.at(c));
            o->ranks.emplace_back();
            o->ranks.back().assign(std::move(ranks));
        }
    }
    return o;
}

} // namespace tekavo::searchindexdata
