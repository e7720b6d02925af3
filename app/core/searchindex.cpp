#include "searchindex.h"

#include "dialect.h"
#include "helpers.h"
#include "rowreader.h"
#include "store.h"
#include "storeerror.h"
#include "views.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace tekavo {

// ---------------------------------------------------------------- LIKE

namespace {
constexpr size_t npos = std::string_view::npos;

inline bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The next character's start, as SQLite reads UTF-8: a lead byte and the continuation bytes after it.
inline size_t nextChar(std::string_view t, size_t i)
{
    const auto lead = static_cast<unsigned char>(t[i++]);
    if (lead >= 0xC0)
        while (i < t.size() && isContinuation(t[i]))
            ++i;
    return i;
}

inline size_t prevChar(std::string_view t, size_t i)
{
    --i;
    while (i > 0 && isContinuation(t[i]))
        --i;
    return i;
}

// Steps n characters forward; npos when the text ends first.
size_t forward(std::string_view t, size_t i, int n)
{
    for (; n > 0; --n) {
        if (i >= t.size())
            return npos;
        i = nextChar(t, i);
    }
    return i;
}

void foldAscii(std::string& s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
}

std::string_view untilNul(std::string_view s)
{
    const size_t z = s.find('\0');
    return z == npos ? s : s.substr(0, z);
}
} // namespace

LikePattern::LikePattern(std::string_view utf8Pattern)
{
    std::string p(untilNul(utf8Pattern));
    foldAscii(p);
    m_anchoredStart = p.empty() || p.front() != '%';
    m_anchoredEnd = p.empty() || p.back() != '%';
    Segment cur;
    auto flush = [&] {
        if (!cur.pieces.empty())
            m_segments.push_back(std::move(cur));
        cur = Segment();
    };
    for (size_t i = 0; i < p.size();) {
        if (p[i] == '%') {
            flush();
            ++i;
        } else if (p[i] == '_') {
            cur.pieces.push_back(Piece{true, {}});
            ++cur.chars;
            ++i;
        } else {
            const size_t j = nextChar(p, i);
            if (cur.pieces.empty() || cur.pieces.back().one) {
                cur.pieces.push_back(Piece{false, {}});
                if (cur.anchor < 0)
                    cur.anchor = int(cur.pieces.size()) - 1;
            }
            cur.pieces.back().literal.append(p, i, j - i);
            ++cur.chars;
            i = j;
        }
    }
    flush();
    m_plain = !m_anchoredStart && !m_anchoredEnd && m_segments.size() == 1 &&
              m_segments.front().pieces.size() == 1 && !m_segments.front().pieces.front().one;
    if (m_plain)
        m_literal = m_segments.front().pieces.front().literal;
}

size_t LikePattern::matchAt(const Segment& s, size_t from, std::string_view t, size_t at)
{
    for (size_t k = from; k < s.pieces.size(); ++k) {
        const Piece& piece = s.pieces[k];
        if (piece.one) {
            if (at >= t.size())
                return npos;
            at = nextChar(t, at);
        } else {
            if (t.size() - at < piece.literal.size() ||
                std::memcmp(t.data() + at, piece.literal.data(), piece.literal.size()) != 0)
                return npos;
            at += piece.literal.size();
        }
    }
    return at;
}

size_t LikePattern::find(const Segment& s, std::string_view t, size_t from)
{
    if (s.anchor < 0) // only '_': any place with enough characters left
        return forward(t, from, s.chars);
    // The first literal leads the search; the '_'s before it need as many characters before it.
    size_t q = forward(t, from, s.anchor);
    if (q == npos)
        return npos;
    const std::string& lit = s.pieces[size_t(s.anchor)].literal;
    while (q <= t.size()) {
        const size_t hit = t.find(lit, q);
        if (hit == npos)
            return npos;
        const size_t end = matchAt(s, size_t(s.anchor) + 1, t, hit + lit.size());
        if (end != npos)
            return end;
        q = hit + 1;
    }
    return npos;
}

bool LikePattern::matches(std::string_view utf8Text) const
{
    std::string t(utf8Text);
    foldAscii(t);
    return matchesFolded(t);
}

bool LikePattern::matchesFolded(std::string_view text) const
{
    const std::string_view t = untilNul(text);
    if (m_plain)
        return t.find(m_literal) != npos;
    if (m_segments.empty()) // "" matches only the empty text, "%" anything
        return !(m_anchoredStart && m_anchoredEnd) || t.empty();
    size_t pos = 0;
    size_t first = 0, last = m_segments.size();
    if (m_anchoredStart) {
        pos = matchAt(m_segments.front(), 0, t, 0);
        if (pos == npos)
            return false;
        if (m_anchoredEnd && m_segments.size() == 1)
            return pos == t.size();
        first = 1;
    }
    if (m_anchoredEnd)
        --last;
    for (size_t k = first; k < last; ++k) {
        pos = find(m_segments[k], t, pos);
        if (pos == npos)
            return false;
    }
    if (!m_anchoredEnd)
        return true;
    // The last segment sits at the very end, after what the others took.
    const Segment& s = m_segments.back();
    size_t start = t.size();
    for (int n = 0; n < s.chars; ++n) {
        if (start == 0)
            return false;
        start = prevChar(t, start);
    }
    return start >= pos && matchAt(s, 0, t, start) == t.size();
}

// ---------------------------------------------------------------- data

namespace {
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
// equal ranks); rows of equal rank keep the order SQLite's sorter keeps them in.
struct SearchIndex::Orders
{
    std::vector<QString> fields;
    std::vector<QString> collations; // the column's own, by which the ranks are made
    std::vector<std::vector<uint32_t>> ranks;
    const std::vector<uint32_t>* find(const QString& field, const QString& collation = QString()) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].compare(field, Qt::CaseInsensitive) == 0 &&
                (collation.isEmpty() || collations[i].compare(collation, Qt::CaseInsensitive) == 0))
                return &ranks[i];
        return nullptr;
    }
    std::vector<uint32_t> kindRank; // search view's "altipus_nev": rank by row
    bool hasKind = false;
};

struct SearchIndex::Loader
{
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::shared_ptr<const Data> data;
    std::shared_ptr<const Orders> orders;
    qint64 stamp = -1;
};

namespace {

using Data = SearchIndex::Data;
using Orders = SearchIndex::Orders;

std::shared_ptr<Data> readTexts(Store& store, const std::atomic<bool>& cancel)
{
    auto d = std::make_shared<Data>();
    const QStringList names = store.fieldNames(QStringLiteral("konyv"));
    auto has = [&](const char* f) { return names.contains(QString::fromLatin1(f), Qt::CaseInsensitive); };
    QString fields;
    for (int f = 0; f < FieldCount; ++f) {
        const QString name = QString::fromLatin1(FieldNames[f]);
        fields += f == 5
                      ? QStringLiteral(", altipus.altipus_nev")
                      : (has(FieldNames[f]) ? QStringLiteral(", konyv.") + name : QStringLiteral(", NULL"));
    }
    // The texts as the condition sees them: the store's UPPER is applied here, in the
    // same code, on the raw UTF-8.
    RowReader q(
        store,
        QStringLiteral(
            "SELECT konyv.rowid, konyv.tipus, tipus.tipus IS NOT NULL, altipus.altipus IS NOT NULL") +
            fields +
            QStringLiteral(" FROM konyv LEFT JOIN tipus ON (konyv.tipus = tipus.tipus) "
                           "LEFT JOIN altipus ON (tipus.altipus = altipus.altipus) ORDER BY konyv.rowid"));
    std::string upper;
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
        for (int f = 0; f < FieldCount; ++f) {
            d->off.push_back(uint32_t(d->arena.size()));
            if (q.kind(4 + f) == RowReader::Kind::Null) {
                nulls |= uint8_t(1u << f);
            } else {
                upperUtf8(untilNul(q.text(4 + f)), upper);
                foldAscii(upper);
                d->arena += upper;
            }
            d->arena += Separator;
        }
        d->nulls.push_back(nulls);
    }
    d->off.push_back(uint32_t(d->arena.size()));
    d->arena.shrink_to_fit();
    d->rowids.shrink_to_fit();
    d->types.shrink_to_fit();
    d->off.shrink_to_fit();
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

// Ranks of column `col` of the reader's rows; false when a value cannot be ranked here.
bool rankColumn(std::vector<SortValue>& distinct, std::vector<uint32_t>& ids, std::vector<uint32_t>& ranks)
{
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
    ranks.resize(ids.size());
    for (size_t r = 0; r < ids.size(); ++r)
        ranks[r] = rankOf[ids[r]];
    return true;
}

std::shared_ptr<Orders> readOrders(Store& store, const Data& data, const std::atomic<bool>& cancel)
{
    auto o = std::make_shared<Orders>();
    const QStringList names = store.fieldNames(QStringLiteral("konyv"));
    QStringList cols;
    std::vector<int> collation; // 0 binary, 1 HU
    QStringList collNames;
    for (const char* f : OrderFields) {
        const QString name = QString::fromLatin1(f);
        if (!names.contains(name, Qt::CaseInsensitive))
            continue;
        const QString coll = columnCollation(store, QStringLiteral("konyv"), name);
        if (coll.compare(QLatin1String("HU"), Qt::CaseInsensitive) == 0)
            collation.push_back(1);
        else if (coll.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)
            collation.push_back(0);
        else
            continue; // another collation: the store sorts
        cols << name;
        collNames << coll;
    }
    // The search view's "altipus_nev" is the expression of its select list; it has no collation.
    RowReader q(store, QStringLiteral("SELECT konyv.rowid, ") + QStringLiteral("konyv.") +
                           cols.join(QStringLiteral(", konyv.")) +
                           QStringLiteral(", altipus.altipus_nev || ' / ' || tipus.tipus_nev FROM konyv "
                                          "LEFT JOIN tipus ON (konyv.tipus = tipus.tipus) "
                                          "LEFT JOIN altipus ON (tipus.altipus = altipus.altipus) "
                                          "ORDER BY konyv.rowid"));
    const int n = int(cols.size()) + 1;
    std::vector<std::unordered_map<std::string, uint32_t>> textIds(static_cast<size_t>(n));
    std::vector<std::unordered_map<long double, uint32_t>> numIds(static_cast<size_t>(n));
    std::vector<std::vector<SortValue>> distinct(static_cast<size_t>(n));
    std::vector<std::vector<uint32_t>> ids(static_cast<size_t>(n));
    std::vector<bool> usable(static_cast<size_t>(n), true);
    std::vector<int> coll = collation;
    coll.push_back(0);
    HuSortKeys hu;
    std::string key;
    size_t row = 0;
    while (q.step()) {
        if ((row & 1023) == 0 && cancel.load(std::memory_order_relaxed))
            return nullptr;
        if (row >= data.rows() || q.int64(0) != data.rowids[row])
            return nullptr; // the catalogue changed between the two reads
        for (int c = 0; c < n; ++c) {
            if (!usable[size_t(c)])
                continue;
            uint32_t id = 0;
            switch (q.kind(c + 1)) {
            case RowReader::Kind::Null: {
                // NULLs share one entry of their own (text keys begin with 2).
                auto [nit, nadded] = textIds[size_t(c)].try_emplace(std::string("\x01NULL", 5), 0);
                if (nadded) {
                    nit->second = uint32_t(distinct[size_t(c)].size());
                    distinct[size_t(c)].push_back(SortValue{0, 0, {}});
                }
                id = nit->second;
                break;
            }
            case RowReader::Kind::Integer:
            case RowReader::Kind::Real: {
                const long double v = q.kind(c + 1) == RowReader::Kind::Integer ? (long double)q.int64(c + 1)
                                                                                : (long double)q.real(c + 1);
                auto [it, added] = numIds[size_t(c)].try_emplace(v, 0);
                if (added) {
                    it->second = uint32_t(distinct[size_t(c)].size());
                    distinct[size_t(c)].push_back(SortValue{1, v, {}});
                }
                id = it->second;
                break;
            }
            case RowReader::Kind::Text: {
                const std::string_view t = q.text(c + 1);
                std::string k(1, '\x02');
                k.append(t);
                auto [it, added] = textIds[size_t(c)].try_emplace(std::move(k), 0);
                if (added) {
                    SortValue v{2, 0, {}};
                    if (coll[size_t(c)] == 1) {
                        if (!hu.key(t, key)) {
                            usable[size_t(c)] = false;
                            continue;
                        }
                        v.key = key;
                    } else {
                        v.key.assign(t);
                    }
                    it->second = uint32_t(distinct[size_t(c)].size());
                    distinct[size_t(c)].push_back(std::move(v));
                }
                id = it->second;
                break;
            }
            default:
                usable[size_t(c)] = false; // blobs: the store sorts
                continue;
            }
            ids[size_t(c)].push_back(id);
        }
        ++row;
    }
    if (row != data.rows())
        return nullptr;
    for (int c = 0; c < n; ++c) {
        if (!usable[size_t(c)])
            continue;
        std::vector<uint32_t> ranks;
        rankColumn(distinct[size_t(c)], ids[size_t(c)], ranks);
        if (c == n - 1) {
            o->kindRank = std::move(ranks);
            o->hasKind = true;
        } else {
            o->fields.push_back(cols.at(c));
            o->collations.push_back(collNames.at(c));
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
    const LikePattern p(
        QByteArray(QByteArrayLiteral("%") + word.toUtf8() + QByteArrayLiteral("%")).toStdString());
    return p.matches(upperText.toUtf8().toStdString());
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
                                   Store own(QStringLiteral("Kereses"));
                                   own.open(databaseFolder);
                                   std::shared_ptr<const Data> data = readTexts(own, loader->cancel);
                                   if (data) {
                                       {
                                           std::lock_guard<std::mutex> lock(loader->mutex);
                                           loader->data = data;
                                       }
                                       std::shared_ptr<const Orders> orders =
                                           readOrders(own, *data, loader->cancel);
                                       std::lock_guard<std::mutex> lock(loader->mutex);
                                       loader->orders = orders;
                                   }
                               } catch (...) {
                               }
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
            if (m_loader->data == m_data && m_loader->orders && !m_orders)
                m_orders = m_loader->orders;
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
    m_end = uint32_t(m_data->rows());
    m_keep.assign(m_end, 0);
}

bool SearchIndex::Scan::rowMatches(uint32_t r) const
{
    const Data& d = *m_data;
    if (!d.inView(r, m_viewType))
        return false;
    const int first = m_viewType == 0 ? 1 : 0;
    if (m_joined) {
        const std::string_view run = d.run(r, first, first + 4);
        for (const LikePattern& p : m_patterns)
            if (run.find(p.substring()) == npos)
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
        for (; m_next < stop; ++m_next)
            m_keep[m_next] = rowMatches(m_next) ? 1 : 0;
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

bool SearchIndex::orderedKeys(int viewType, const QString& orderField, const QString& statement,
                              const Scan* scan, std::vector<qint64>& out)
{
    if (!ready(true) || (scan && (scan->data() != m_data.get() || !scan->done())))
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
        return false;
    // SQLite sorts stably: rows of equal value keep the order its plan meets them in.
    QString sql = translateSql(statement).trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    const ScanOrder plan = scanOrder(m_store, sql, QStringLiteral("konyv"),
                                     {{QStringLiteral("tipus"), QStringLiteral("tipus")}});
    if (!plan.known)
        return false;
    std::vector<const std::vector<uint32_t>*> keys = {ranks};
    if (!plan.groupColumn.isEmpty())
        keys.push_back(m_orders->find(plan.groupColumn));
    for (int i = 0; i < plan.columns.size(); ++i)
        keys.push_back(m_orders->find(plan.columns.at(i), plan.collations.at(i)));
    for (const auto* k : keys)
        if (!k)
            return false; // a column the index does not rank
    const QString signature = field.toLower() + QLatin1Char('|') + plan.groupColumn + QLatin1Char('|') +
                              plan.columns.join(QLatin1Char(','));
    if (m_cached.viewType != viewType || m_cached.signature != signature) {
        const Data& d = *m_data;
        std::vector<uint32_t> rows;
        for (uint32_t r = 0; r < d.rows(); ++r)
            if (d.inView(r, viewType))
                rows.push_back(r);
        std::sort(rows.begin(), rows.end(), [&keys](uint32_t a, uint32_t b) {
            for (const auto* k : keys)
                if ((*k)[a] != (*k)[b])
                    return (*k)[a] < (*k)[b];
            return a < b; // then by rowid
        });
        m_cached.viewType = viewType;
        m_cached.signature = signature;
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
    foldAscii(prefix);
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
