#include "app/core/searchindex.h"

#include "app/core/views.h"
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

namespace tekavo {

// ---------------------------------------------------------------- data

namespace {
constexpr size_t npos = std::string_view::npos;

// Item views search targykor_nev, szerzo, cim, mufaj_nev, kiado_nev (fields 0..4); the
// search view has the item kind's name (altipus.altipus_nev) in place of targykor_nev
// (fields 1..5). Each field is followed by the separator, so that a word without it
// found in a row's run of fields lies inside one field.
constexpr int FieldCount = 6;
constexpr char Separator = '\x1F';
const char* const FieldNames[FieldCount] = {"targykor_nev", "szerzo",    "cim",
                                            "mufaj_nev",    "kiado_nev", "altipus_nev"};

enum RowFlags : uint8_t
{
    HasTipus = 1,   // the item view's inner join finds its tipus row
    HasAltipus = 2, // the search view's inner joins find tipus and altipus
};

// The fields whose orders the index holds: every sortable column of the views.
const char* const OrderFields[] = {"sorszam",   "isbn",        "szerzo",       "cim",    "targykor_nev",
                                   "mufaj_nev", "kiado_nev",   "prgtipus_nev", "prgkod", "kotetszam",
                                   "hossz",     "minoseg_nev", "tartalom",     "tipus"};
} // namespace

struct SearchIndex::Data
{
    std::vector<qint64> rowids; // ascending
    std::vector<qint64> types;
    std::vector<uint8_t> flags;
    std::vector<uint8_t> nulls; // bit f: field f is NULL
    std::string arena;          // upper-cased texts
    std::vector<uint32_t> off;  // start of field f of row r at r * FieldCount + f; one more at the end
    std::vector<uint32_t> viewRows[10]; // the rows of each view: 0 the search view, 1..9 the item views

    size_t rows() const { return rowids.size(); }
    std::string_view field(size_t r, int f) const
    {
        const size_t i = r * FieldCount + size_t(f);
        return std::string_view(arena.data() + off[i], off[i + 1] - off[i] - 1);
    }
    // Fields first..last of a row with their separators between them.
    std::string_view run(size_t r, int first, int last) const
    {
        const size_t a = r * FieldCount + size_t(first), b = r * FieldCount + size_t(last) + 1;
        return std::string_view(arena.data() + off[a], off[b] - off[a] - 1);
    }
    bool inView(size_t r, int viewType) const
    {
        if (viewType == 0)
            return (flags[r] & HasAltipus) != 0;
        return types[r] == viewType && (flags[r] & HasTipus) != 0;
    }
    int position(qint64 rowid) const
    {
        const auto it = std::lower_bound(rowids.begin(), rowids.end(), rowid);
        return it != rowids.end() && *it == rowid ? int(it - rowids.begin()) : -1;
    }
};

// Per field, the rank of each row's value in the order ORDER BY gives (equal values,
// equal ranks); rows of equal rank come in the order of their item key az.
struct SearchIndex::Orders
{
    std::vector<QString> fields;
    std::vector<std::vector<uint32_t>> ranks;
    const std::vector<uint32_t>* find(const QString& field) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
                return &ranks[i];
        return nullptr;
    }
    std::vector<uint32_t> kindRank; // search view's "altipus_nev": rank by row
    bool hasKind = false;
    std::vector<qint64> az; // the item key by row, when every row has an integer one
    bool hasAz = false;
};

struct SearchIndex::Loader
{
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::shared_ptr<const Data> data;
    std::shared_ptr<const Orders> orders;
    qint64 stamp = -1;
    SearchIndex::LoadTimes times;
};

namespace {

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

// Appends a field's upper-cased text (nothing for NULL) and the separator; the ASCII
// letters folded as SQLite's LIKE folds them.
void appendField(Data& d, const RowReader& q, int col, uint8_t& nulls, int f)
{
    d.off.push_back(uint32_t(d.arena.size()));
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

void finishTexts(Data& d)
{
    d.off.push_back(uint32_t(d.arena.size()));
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
    d.off.shrink_to_fit();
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
        d->types.push_back(type);
        uint8_t flags = 0;
        if (q.int64(2) != 0)
            flags |= HasTipus;
        if (q.int64(2) != 0 && q.int64(3) != 0)
            flags |= HasAltipus;
        d->flags.push_back(flags);
        uint8_t nulls = 0;
        for (int f = 0; f < FieldCount; ++f)
            appendField(*d, q, 4 + f, nulls, f);
        d->nulls.push_back(nulls);
    }
    finishTexts(*d);
    return d;
}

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
        d->types.push_back(type);
        const auto it = q.kind(1) == RowReader::Kind::Integer ? kinds.find(type) : kinds.end();
        const Kind& kind = it != kinds.end() ? it->second : none;
        d->flags.push_back(kind.flags);
        uint8_t nulls = 0;
        for (int f = 0; f < 5; ++f)
            appendField(*d, q, 2 + f, nulls, f);
        d->off.push_back(uint32_t(d->arena.size()));
        if (kind.nameNull || !(kind.flags & HasAltipus))
            nulls |= uint8_t(1u << 5);
        else
            d->arena += kind.upperName;
        d->arena += Separator;
        d->nulls.push_back(nulls);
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
    if (!azIntegers)
        std::vector<qint64>().swap(az);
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
            o->kindRank = std::move(ranks);
            o->hasKind = true;
        } else {
            o->fields.push_back(cols.at(c));
            o->ranks.push_back(std::move(ranks));
        }
    }
    return o;
}

} // namespace

// ---------------------------------------------------------------- index

SearchIndex::SearchIndex(Store& store) : m_store(store) {}

SearchIndex::~SearchIndex()
{
    reap(true);
}

int SearchIndex::size() const
{
    return m_data ? int(m_data->rows()) : 0;
}

bool SearchIndex::likeContains(const QString& upperText, const QString& word)
{
    return LikeContains(upperText, word);
}

void SearchIndex::reap(bool all)
{
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (all)
            it->first->cancel = true;
        if (all || it->first->finished) {
            it->second.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

void SearchIndex::preload(const QString& databaseFolder)
{
    // A read under way is stale now: it stops at its next look, nobody waits for it.
    if (m_loader)
        m_loader->cancel = true;
    m_loader = nullptr;
    reap(false);
    auto loader = std::make_shared<Loader>();
    try {
        loader->stamp = m_store.changeStamp();
    } catch (const StoreError&) {
        return;
    }
    m_folder = databaseFolder;
    m_loader = loader;
    m_threads.emplace_back(loader, std::thread([loader, databaseFolder] {
                               try {
                                   const Clocks start;
                                   Store own(QStringLiteral("Kereses"));
                                   own.open(databaseFolder);
                                   std::shared_ptr<const Data> data = readTexts(own, loader->cancel);
                                   if (data) {
                                       const Clocks texts;
                                       {
                                           std::lock_guard<std::mutex> lock(loader->mutex);
                                           loader->data = data;
                                           loader->times.textsMs = texts.wallMs - start.wallMs;
                                           loader->times.textsCpuMs = texts.cpuMs - start.cpuMs;
                                       }
                                       std::shared_ptr<const Orders> orders =
                                           readOrders(own, *data, loader->cancel);
                                       const Clocks end;
                                       std::lock_guard<std::mutex> lock(loader->mutex);
                                       loader->orders = orders;
                                       loader->times.ordersMs = end.wallMs - texts.wallMs;
                                       loader->times.ordersCpuMs = end.cpuMs - texts.cpuMs;
                                   }
                               } catch (...) {
                               }
#ifdef __GLIBC__
                               malloc_trim(0); // what the reading took for a while goes back
#endif
                               loader->finished = true;
                           }));
}

bool SearchIndex::isCurrent()
{
    qint64 stamp;
    try {
        stamp = m_store.changeStamp();
    } catch (const StoreError&) {
        return false;
    }
    if (m_loader) {
        if (m_loader->stamp != stamp) {
            m_loader->cancel = true; // read before the latest change
            m_loader = nullptr;
        } else {
            std::lock_guard<std::mutex> lock(m_loader->mutex);
            if (m_loader->data && m_loader->data != m_data) {
                m_data = m_loader->data;
                m_orders = nullptr;
                m_stamp = stamp;
                m_cached = Cached();
            }
            if (m_loader->data == m_data && m_loader->orders && !m_orders) {
                m_orders = m_loader->orders;
#ifdef __GLIBC__
                malloc_trim(0); // what was read for them, here too, goes back once they are in
#endif
            }
            m_loadTimes = m_loader->times;
        }
        if (m_loader && m_loader->finished)
            m_loader = nullptr;
    }
    reap(false);
    if (m_stamp != stamp) {
        m_cached = Cached();
        if (!m_loader && !m_folder.isEmpty() && m_store.isOpen())
            preload(m_folder); // read again, in the background
        return false;
    }
    return m_data != nullptr;
}

bool SearchIndex::ready(bool sorting)
{
    return isCurrent() && (!sorting || m_orders);
}

bool SearchIndex::waitUntilReady(int timeoutMs, bool sorting)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!ready(sorting)) {
        if (!m_loader || deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// ---------------------------------------------------------------- scan

SearchIndex::Scan::Scan(std::shared_ptr<const Data> data, int viewType, const QStringList& words)
    : m_data(std::move(data)), m_viewType(viewType)
{
    for (const QString& w : words) {
        const QByteArray p = QByteArrayLiteral("%") + w.toUtf8() + QByteArrayLiteral("%");
        m_patterns.emplace_back(std::string_view(p.constData(), size_t(p.size())));
        const LikePattern& lp = m_patterns.back();
        m_joined = m_joined && lp.isPlainSubstring() && lp.substring().find(Separator) == npos;
    }
    // A longer word is rarer: look for it first.
    if (m_joined)
        std::stable_sort(m_patterns.begin(), m_patterns.end(),
                         [](const LikePattern& a, const LikePattern& b) {
                             return a.substring().size() > b.substring().size();
                         });
    static const std::vector<uint32_t> none;
    m_rows = viewType >= 0 && viewType <= 9 ? &m_data->viewRows[viewType] : &none;
    m_end = uint32_t(m_rows->size());
    m_keep.assign(m_data->rows(), 0);
}

bool SearchIndex::Scan::rowMatches(uint32_t r) const
{
    const Data& d = *m_data;
    const int first = m_viewType == 0 ? 1 : 0;
    if (m_joined) {
        const std::string_view run = d.run(r, first, first + 4);
        for (const LikePattern& p : m_patterns)
            if (!memmem(run.data(), run.size(), p.substring().data(), p.substring().size()))
                return false;
        return true;
    }
    for (const LikePattern& p : m_patterns) {
        bool inSome = false;
        for (int f = first; f < first + 5 && !inSome; ++f)
            inSome = !(d.nulls[r] & (1u << f)) && p.matchesFolded(d.field(r, f));
        if (!inSome)
            return false;
    }
    return true;
}

bool SearchIndex::Scan::run(const QDeadlineTimer& deadline)
{
    while (m_next < m_end) {
        const uint32_t stop = std::min(m_end, m_next + 2048);
        for (; m_next < stop; ++m_next) {
            const uint32_t r = (*m_rows)[m_next];
            m_keep[r] = rowMatches(r) ? 1 : 0;
        }
        if (m_next < m_end && deadline.hasExpired())
            return false;
    }
    return true;
}

std::shared_ptr<SearchIndex::Scan> SearchIndex::startScan(int viewType, const QString& text)
{
    const QStringList words = SearchWords(text); // as SearchCondition takes them
    if (words.isEmpty() || !isCurrent())
        return nullptr;
    // A pattern SQLite refuses as too long must fail the same way: let the store answer.
    const int limit = likePatternLimit(m_store);
    for (const QString& w : words)
        if (w.toUtf8().size() + 2 > limit)
            return nullptr;
    return std::make_shared<Scan>(m_data, viewType, words);
}

// ---------------------------------------------------------------- orders

bool SearchIndex::orderedKeys(int viewType, const QString& orderField, bool descending, const Scan* scan,
                              std::vector<qint64>& out)
{
    if (!ready(true) || !m_orders->hasAz || (scan && (scan->data() != m_data.get() || !scan->done())))
        return false;
    if (viewType < 0 || viewType > 9)
        return false;
    const QString field = orderField.trimmed();
    const std::vector<uint32_t>* ranks = nullptr;
    if (viewType == 0 && field.compare(QLatin1String("altipus_nev"), Qt::CaseInsensitive) == 0) {
        // The search view's "altipus_nev" is its select list's expression, not the column.
        if (m_orders->hasKind)
            ranks = &m_orders->kindRank;
    } else {
        // In the search view's select list only these fields are konyv's own columns.
        static const QStringList searchColumns = {QStringLiteral("szerzo"), QStringLiteral("cim"),
                                                  QStringLiteral("kiado_nev"), QStringLiteral("mufaj_nev"),
                                                  QStringLiteral("tartalom")};
        if (viewType == 0 && !searchColumns.contains(field, Qt::CaseInsensitive))
            return false;
        ranks = m_orders->find(field);
    }
    if (!ranks)
        return false; // a field the index does not rank
    if (m_cached.viewType != viewType || m_cached.field.compare(field, Qt::CaseInsensitive) != 0 ||
        m_cached.descending != descending) {
        // By the field (descending: its ranks reversed), then by the key ascending, as the
        // views' ORDER BY field, az.
        const std::vector<uint32_t>& rank = *ranks;
        const std::vector<qint64>& az = m_orders->az;
        std::vector<uint32_t> rows = m_data->viewRows[viewType];
        std::sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
            if (rank[a] != rank[b])
                return descending ? rank[a] > rank[b] : rank[a] < rank[b];
            return az[a] < az[b];
        });
        m_cached.viewType = viewType;
        m_cached.field = field;
        m_cached.descending = descending;
        m_cached.rows = std::move(rows);
    }
    out.clear();
    out.reserve(scan ? 1024 : m_cached.rows.size());
    for (const uint32_t r : m_cached.rows)
        if (!scan || scan->keeps(r))
            out.push_back(m_data->rowids[r]);
    return true;
}

std::function<bool(qint64)> SearchIndex::keepTest(int viewType, const QString& text,
                                                  std::shared_ptr<Scan> scan)
{
    if (isCurrent()) {
        if (!scan || scan->data() != m_data.get() || !scan->done()) {
            scan = startScan(viewType, text);
            if (scan)
                scan->run(QDeadlineTimer(QDeadlineTimer::Forever));
        }
        if (scan) {
            std::shared_ptr<const Data> data = m_data;
            return [scan, data](qint64 k) {
                const int r = data->position(k);
                return r >= 0 && scan->keeps(uint32_t(r));
            };
        }
    }
    // The store's answer: the rows of the same condition, whatever they are now.
    auto keep = std::make_shared<std::vector<qint64>>();
    Statement q(m_store,
                QStringLiteral("SELECT konyv.rowid FROM konyv LEFT JOIN tipus ON (konyv.tipus = tipus.tipus) "
                               "LEFT JOIN altipus ON (tipus.altipus = altipus.altipus) WHERE (1 = 1)") +
                    SearchCondition(views::searchFields(viewType), text, true) +
                    QStringLiteral(" ORDER BY konyv.rowid"));
    while (q.step())
        keep->push_back(q.int64(0));
    return [keep](qint64 k) { return std::binary_search(keep->begin(), keep->end(), k); };
}

int SearchIndex::locatePrefix(const std::function<qint64(int)>& keyAt, int count, const QString& field,
                              const QString& text)
{
    int f = -1;
    for (int i = 0; i < 5; ++i)
        if (field.compare(QString::fromLatin1(FieldNames[i]), Qt::CaseInsensitive) == 0)
            f = i;
    if (f < 0 || !isCurrent())
        return -2;
    std::string prefix;
    const QByteArray t = text.toUtf8();
    upperUtf8(std::string_view(t.constData(), size_t(t.size())), prefix);
    LikePattern::foldAscii(prefix);
    const Data& d = *m_data;
    for (int i = 0; i < count; ++i) {
        const int r = d.position(keyAt(i));
        if (r < 0)
            return -2; // the index does not know the row: let the store answer
        if (!(d.nulls[size_t(r)] & (1u << f)) && d.field(size_t(r), f).substr(0, prefix.size()) == prefix)
            return i;
    }
    return -1;
}

} // namespace tekavo
