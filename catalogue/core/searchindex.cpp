#include "catalogue/core/searchindex.h"
#include "catalogue/core/searchindexdata.h"
#include "catalogue/core/views.h"
#include "store/contentversion.h"
#include "store/dialect.h"
#include "store/helpers.h"
#include "store/rowreader.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QDeadlineTimer>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <QFileInfo>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>
namespace tekavo {

using namespace searchindexdata;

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

void SearchIndex::preload(const QString& location)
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
    m_folder = location;
    m_loader = loader;
    m_threads.emplace_back(loader, std::thread([loader, location, keep = m_keepFolder] {
                               try {
                                   load(*loader, location, keep);
                               } catch (...) {
                               }
#ifdef __GLIBC__
                               malloc_trim(0); // what the reading took for a while goes back
#endif
                               loader->finished = true;
                           }));
}

void SearchIndex::load(Loader& loader, const QString& location, const QString& keepFolder)
{
    const Clocks start;
    Store own(QStringLiteral("Kereses"));
    own.open(location);
    // The content as it is before anything is read: texts read later are never older
    // than what the kept file claims to hold.
    const QByteArray version = keepFolder.isEmpty() ? QByteArray() : catalogueContentVersion(own);
    const QString file =
        version.isEmpty() ? QString()
                          : indexFileName(keepFolder, own.isServer() ? own.location() : own.databaseFile());
    if (!file.isEmpty()) {
        std::shared_ptr<Data> data;
        std::shared_ptr<Orders> orders;
        loader.readingKeptFile = QFileInfo::exists(file);
        const bool found = loadIndexFile(file, version, data, orders, loader.cancel);
        loader.readingKeptFile = false;
        if (found) {
            const Clocks end;
            std::lock_guard<std::mutex> lock(loader.mutex);
            loader.data = data;
            loader.orders = orders;
            loader.times.textsMs = end.wallMs - start.wallMs;
            loader.times.textsCpuMs = end.cpuMs - start.cpuMs;
            loader.times.fromFile = true;
            return;
        }
    }
    std::shared_ptr<const Data> data = readTexts(own, loader.cancel);
    if (!data)
        return;
    const Clocks texts;
    {
        std::lock_guard<std::mutex> lock(loader.mutex);
        loader.data = data;
        loader.times.textsMs = texts.wallMs - start.wallMs;
        loader.times.textsCpuMs = texts.cpuMs - start.cpuMs;
    }
    std::shared_ptr<const Orders> orders = readOrders(own, *data, loader.cancel);
    const Clocks end;
    {
        std::lock_guard<std::mutex> lock(loader.mutex);
        loader.orders = orders;
        loader.times.ordersMs = end.wallMs - texts.wallMs;
        loader.times.ordersCpuMs = end.cpuMs - texts.cpuMs;
    }
    // Kept for the next run when nothing changed while they were read (a newer read
    // under way meanwhile makes no difference: the file names what it holds).
    if (orders && !file.isEmpty() && catalogueContentVersion(own) == version)
        saveIndexFile(file, version, *data, *orders);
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

bool SearchIndex::waitForKeptFile(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!ready(true) && m_loader && m_loader->readingKeptFile && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return ready(true);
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

SearchIndex::Scan::Scan(std::shared_ptr<const Data> data, int viewType, const QStringList& words,
                        const Scan* narrowed)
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
    if (m_joined) {
        m_lettersAnswer = true;
        for (const LikePattern& lp : m_patterns) {
            const std::string& w = lp.substring();
            m_letters |= textMask(w.data(), w.size());
            m_lettersAnswer = m_lettersAnswer && isMaskLetter(w);
        }
    }
    static const std::vector<uint32_t> none;
    m_rows = viewType >= 0 && viewType <= 9 ? &m_data->viewRows[viewType] : &none;
    if (narrowed && narrows(*narrowed)) {
        // Every row this search finds, the earlier one found too: only those are looked at.
        m_narrowedRows = narrowed->m_hits;
        m_rows = &m_narrowedRows;
    }
    m_end = uint32_t(m_rows->size());
    m_hits.reserve(m_end); // pages never written are never taken
    m_keep.assign((m_data->rows() + 63) / 64, 0);
}

bool SearchIndex::Scan::narrows(const Scan& earlier) const
{
    // Only plain words (no wildcard, looked for in the joined fields): a row holding every
    // word here holds each earlier word when that is part of one of these words.
    if (earlier.m_data != m_data || earlier.m_viewType != m_viewType || !earlier.done() || !m_joined ||
        !earlier.m_joined)
        return false;
    for (const LikePattern& old : earlier.m_patterns) {
        bool inSome = false;
        for (const LikePattern& p : m_patterns)
            inSome = inSome || p.substring().find(old.substring()) != npos;
        if (!inSome)
            return false;
    }
    return true;
}

namespace {

// Whether the needle occurs in the text. The texts are short and the words mostly two to
// a few letters, where the library's search spends its time setting up: sixteen places
// at a time are tried here by the word's first and last byte, and only those where both
// fit are compared. The texts lie in the arena, which goes on for at least ArenaPadding
// bytes after every text: the last sixteen places are read whole and the places past
// the text's end left out of the answer.
bool contains(const char* text, size_t n, std::string_view needle)
{
    const size_t m = needle.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
#ifdef __SSE2__
    static_assert(ArenaPadding >= 16);
    const __m128i first = _mm_set1_epi8(needle[0]);
    const size_t places = n - m + 1; // where the needle can begin
    auto within = [places](size_t i, unsigned mask) {
        return places - i < 16 ? mask & ((1u << (places - i)) - 1) : mask;
    };
    if (m == 1) {
        // A letter alone, as the first keystroke types it: mostly found in the first sixteen.
        for (size_t i = 0; i < places; i += 16)
            if (within(i, unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), first)))))
                return true;
        return false;
    }
    const __m128i last = _mm_set1_epi8(needle[m - 1]);
    for (size_t i = 0; i < places; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + m - 1));
        unsigned mask = within(
            i, unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last)))));
        while (mask) {
            const size_t at = i + size_t(__builtin_ctz(mask));
            size_t k = 1;
            while (k + 1 < m && text[at + k] == needle[k])
                ++k;
            if (k + 1 >= m)
                return true;
            mask &= mask - 1;
        }
    }
    return false;
#else
    return std::string_view(text, n).find(needle) != std::string_view::npos;
#endif
}

} // namespace

bool SearchIndex::Scan::rowMatches(uint32_t r) const
{
    const Data& d = *m_data;
    const int first = m_viewType == 0 ? 1 : 0;
    if (m_joined) {
        if ((d.letters[m_viewType == 0 ? 1 : 0][r] & m_letters) != m_letters)
            return false;
        if (m_lettersAnswer)
            return true;
        const std::string_view run = d.run(r, m_viewType == 0);
        for (const LikePattern& p : m_patterns)
            if (!contains(run.data(), run.size(), p.substring()))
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
    // The rows looked at after a narrowing lie all over the texts: the texts of the rows a
    // little ahead are asked for early (their places a little before that), so that the
    // waits for memory overlap instead of coming one after the other.
    const std::vector<uint32_t>& rows = *m_rows;
    const Data& d = *m_data;
    constexpr uint32_t Ahead = 12;
    const std::vector<uint64_t>& letters = d.letters[m_viewType == 0 ? 1 : 0];
    const bool ahead = m_rows == &m_narrowedRows; // a whole view's rows come in the texts' order
    while (m_next < m_end) {
        const uint32_t stop = std::min(m_end, m_next + 2048);
        for (; m_next < stop; ++m_next) {
            if (ahead && m_next + 2 * Ahead < m_end) {
                __builtin_prefetch(&d.start[rows[m_next + 2 * Ahead]]);
                __builtin_prefetch(&letters[rows[m_next + 2 * Ahead]]);
                const char* text = d.arena.data() + d.start[rows[m_next + Ahead]];
                __builtin_prefetch(text);
                __builtin_prefetch(text + 64);
            }
            const uint32_t r = rows[m_next];
            if (rowMatches(r)) {
                m_keep[r >> 6] |= uint64_t(1) << (r & 63);
                m_hits.push_back(r);
            }
        }
        if (m_next < m_end && deadline.hasExpired())
            return false;
    }
    return true;
}

std::shared_ptr<SearchIndex::Scan> SearchIndex::startScan(int viewType, const QString& text,
                                                          const Scan* narrowed)
{
    const QStringList words = SearchWords(text); // as SearchCondition takes them
    if (words.isEmpty() || !isCurrent())
        return nullptr;
    // A pattern SQLite refuses as too long must fail the same way: let the store answer.
    const int limit = likePatternLimit(m_store);
    for (const QString& w : words)
        if (w.toUtf8().size() + 2 > limit)
            return nullptr;
    return std::make_shared<Scan>(m_data, viewType, words, narrowed);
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
    const Ranks* ranks = nullptr;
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
    const Ranks& rank = *ranks;
    const qint64* az = m_orders->keys(*m_data);
    // Few rows found: those alone are sorted.
    if (scan && scan->viewType() == viewType &&
        scan->hits().size() < m_data->viewRows[viewType].size() / 64) {
        std::vector<uint32_t> rows = scan->hits();
        std::sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
            if (rank[a] != rank[b])
                return descending ? rank[a] > rank[b] : rank[a] < rank[b];
            return az[a] < az[b];
        });
        out.clear();
        out.reserve(rows.size());
        for (const uint32_t r : rows)
            out.push_back(m_data->rowids[r]);
        return true;
    }
    if (m_cached.viewType != viewType || m_cached.field.compare(field, Qt::CaseInsensitive) != 0 ||
        m_cached.descending != descending) {
        // By the field (descending: its ranks reversed), then by the key ascending, as the
        // views' ORDER BY field, az: the view's rows taken in key order and placed by
        // rank, keeping that order within a rank (a counting sort, linear in the rows).
        const std::vector<uint32_t>& byAz =
            m_orders->rowsInAzOrder ? m_data->viewRows[viewType] : m_orders->byAz[viewType];
        uint32_t top = 0;
        for (const uint32_t r : byAz)
            top = std::max(top, rank[r]);
        std::vector<uint32_t> start(size_t(top) + 2, 0);
        for (const uint32_t r : byAz)
            ++start[(descending ? top - rank[r] : rank[r]) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        std::vector<uint32_t> rows(byAz.size());
        for (const uint32_t r : byAz)
            rows[start[descending ? top - rank[r] : rank[r]]++] = r;
        m_cached.viewType = viewType;
        m_cached.field = field;
        m_cached.descending = descending;
        // Their keys in the same order: each search then reads both from front to back.
        std::vector<qint64> keys(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            keys[i] = m_data->rowids[rows[i]];
        m_cached.rows = std::move(rows);
        m_cached.keys = std::move(keys);
    }
    const std::vector<uint32_t>& rows = m_cached.rows;
    const std::vector<qint64>& keys = m_cached.keys;
    if (!scan) {
        out = keys;
        return true;
    }
    const size_t n = rows.size();
    out.resize(scan->hits().size());
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
        if (scan->keeps(rows[i]))
            out[kept++] = keys[i];
    out.resize(kept);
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
