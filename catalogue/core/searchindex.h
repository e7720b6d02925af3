#pragma once

#include "store/likepattern.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QDeadlineTimer;

namespace tekavo {

class Store;

// The search box's condition and the views' orders answered from memory. It gives
// exactly the rows of SearchCondition's "every word in some field, as UPPER(field)
// LIKE '%WORD%'", from the upper-cased texts of the searched fields, and the rows
// of a view in the order of its "ORDER BY field, az", from the ranks of the field's
// values in SQLite's order and the item keys. The texts are read in the background on a connection
// of their own; until they are read, and whenever the catalogue has changed since,
// the callers let the store answer.
class SearchIndex
{
public:
    explicit SearchIndex(Store& store);
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // SQL LIKE of an upper-cased text against '%' + word + '%' ('%' and '_' are wildcards in the word).
    static bool likeContains(const QString& upperText, const QString& word);

    // Starts reading the texts again on a connection of its own in the background, to the
    // catalogue at `location` (its folder or its server address).
    // Never waits: a read still under way is told to stop.
    void preload(const QString& location);
    // Where the texts and orders are kept between runs (empty, the default: nowhere). A
    // read finds them there when the catalogue has not changed since they were kept.
    void setKeepFolder(const QString& folder) { m_keepFolder = folder; }
    // Whether the texts in memory are those of the catalogue as it is now (takes a
    // finished background read). Never waits. `sorting`: also the ranks for the orders.
    bool ready(bool sorting = false);
    // While the texts and orders are being read from the kept file (a matter of a moment),
    // waits until they are in (or the time is up); at once otherwise. Whether they are.
    bool waitForKeptFile(int timeoutMs);
    // For tools and tests: waits until the background read has ended (or the time is up).
    bool waitUntilReady(int timeoutMs, bool sorting = true);
    int size() const;
    // How long the last finished background read took, for the benchmarks: the texts and
    // then the orders, in milliseconds of wall time and of the reading thread's processor time.
    struct LoadTimes
    {
        double textsMs = 0, textsCpuMs = 0, ordersMs = 0, ordersCpuMs = 0;
        bool fromFile = false; // found in the keep folder
    };
    LoadTimes loadTimes() const { return m_loadTimes; }

    // A search of the words of a text over the fields of a view (item type 1..9, or 0
    // for the search view), run in slices so that a newer keystroke can abandon it.
    class Scan;
    // nullptr when the texts are not ready or the text gives no word. `narrowed`: a
    // finished scan of an earlier text; when every row this text can find is among its
    // rows (a word typed on), only those rows are looked at.
    std::shared_ptr<Scan> startScan(int viewType, const QString& text, const Scan* narrowed = nullptr);

    // The keys (rowids) of the view's rows in the order of its "ORDER BY field, az"
    // (descending: "field DESC, az"), thinned by a finished scan (nullptr: every row of
    // the view). False when memory cannot tell (texts or ranks not ready, catalogue
    // changed, a field it does not hold).
    bool orderedKeys(int viewType, const QString& orderField, bool descending, const Scan* scan,
                     std::vector<qint64>& out);

    // Whether a row (rowid) of the view holds every word: from a finished scan of the
    // texts as they are now, else from a scan made at once, else from the store.
    std::function<bool(qint64)> keepTest(int viewType, const QString& text, std::shared_ptr<Scan> scan);

    // Position (0-based) of the first of the ordered keys whose field begins with the
    // text, without regard to case, as locate would find it; -1 when none; -2 when the
    // index cannot tell (the caller locates the usual way).
    int locatePrefix(const std::function<qint64(int)>& keyAt, int count, const QString& field,
                     const QString& text);

    struct Data;
    struct Orders;

private:
    struct Loader;
    static void load(Loader& loader, const QString& location, const QString& keepFolder);
    void reap(bool all);
    bool isCurrent();
    Store& m_store;
    QString m_folder; // where the texts are read from; empty until the first preload
    QString m_keepFolder;
    std::shared_ptr<const Data> m_data;
    std::shared_ptr<const Orders> m_orders;
    qint64 m_stamp = -1;
    std::shared_ptr<Loader> m_loader;
    LoadTimes m_loadTimes;
    std::vector<std::pair<std::shared_ptr<Loader>, std::thread>> m_threads;
    // The last order asked for, kept while the catalogue stays the same.
    struct Cached
    {
        int viewType = -1;
        QString field;
        bool descending = false;
        std::vector<uint32_t> rows;
        std::vector<qint64> keys; // the rows' keys (rowids) in the same order
    } m_cached;
};

class SearchIndex::Scan
{
public:
    Scan(std::shared_ptr<const Data> data, int viewType, const QStringList& words,
         const Scan* narrowed = nullptr);
    // Goes on until done or until the deadline; true when done.
    bool run(const QDeadlineTimer& deadline);
    bool done() const { return m_next >= m_end; }
    bool keeps(uint32_t row) const { return (m_keep[row >> 6] >> (row & 63)) & 1u; }
    // The rows found so far, in the order they were looked at.
    const std::vector<uint32_t>& hits() const { return m_hits; }
    const Data* data() const { return m_data.get(); }
    int viewType() const { return m_viewType; }

private:
    bool rowMatches(uint32_t r) const;
    bool narrows(const Scan& earlier) const;
    std::shared_ptr<const Data> m_data;
    int m_viewType;
    std::vector<LikePattern> m_patterns;
    bool m_joined = true;                          // no wildcard: one look at the row's joined fields
    uint64_t m_letters = 0;                        // the words' letters (joined only)
    bool m_lettersAnswer = false;                  // every word is one such letter alone
    const std::vector<uint32_t>* m_rows = nullptr; // the view's rows
    std::vector<uint32_t> m_narrowedRows;          // the rows of the scan narrowed
    std::vector<uint64_t> m_keep;                  // a bit by row: small enough to stay in the cache
    std::vector<uint32_t> m_hits;
    uint32_t m_next = 0, m_end = 0; // place in m_rows
};

} // namespace tekavo
