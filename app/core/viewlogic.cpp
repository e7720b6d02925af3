/*
 * Turns a view's type, search text and sort field into the WHERE and ORDER BY lines of a Query,
 * and settles whether its rows may come from the SearchIndex in memory or from the store.
 * openShownView sets up the query text first, then calls applySearch and applySort, and opens
 * last. With an index, applySearch leaves callbacks in the query; the key source reads the ORDER
 * line through orderField only when it is called, so a sort applied after the search still counts.
 * columnWidths stands apart and only computes grid widths.
 */
#include "app/core/viewlogic.h"

#include "app/core/views.h"
#include "store/dataset.h"
#include "store/helpers.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tekavo::views {

void applySearch(Query& q, int viewType, const QString& text, SearchIndex* index,
                 std::shared_ptr<SearchIndex::Scan> scan)
{
    const QString base = viewCondition(viewType);
    const QString cond = SearchCondition(searchFields(viewType), text, true);
    QStringList sql = q.sql();
    SetWhere(sql, base + cond);
    q.setSql(sql);
    q.clearKeyAccelerator();
    // The callbacks set below keep the bare index pointer, so the index must outlive them; a call
    // without an index takes both out of the query again.
    if (!index) {
        q.setKeySource(nullptr);
        return;
    }
    const bool words = !cond.isEmpty();
    // When the orders are not in memory yet, the store orders the view's keys and the
    // texts in memory thin them.
    if (words && index->ready())
        q.setKeyAccelerator(base,
                            [index, viewType, text, scan] { return index->keepTest(viewType, text, scan); });
    // Evaluated at every open, so that a reopen sees the catalogue as it is then and
    // takes the query's order as it is then.
    q.setKeySource([&q, index, viewType, text, words, scan](std::vector<qint64>& keys) {
        const QString field = orderField(q.sql());
        if (field.isEmpty() || !index->ready(true))
            return false;
        std::shared_ptr<SearchIndex::Scan> s = scan;
        if (words && (!s || !s->done() || !index->orderedKeys(viewType, field, q.sqlText(), s.get(), keys))) {
            // No finished scan of the texts as they are now: scan them at once.
            s = index->startScan(viewType, text);
            if (!s)
                return false;
            s->run(QDeadlineTimer(QDeadlineTimer::Forever));
        }
        return index->orderedKeys(viewType, field, q.sqlText(), words ? s.get() : nullptr, keys);
    });
}

void applySort(Query& q, const QString& field)
{
    QStringList sql = q.sql();
    SetOrderBy(sql, field);
    q.setSql(sql);
}

void openShownView(Query& q, int viewType, const QString& search, const QString& sort)
{
    if (viewType == 0)
        setUpSearchQuery(q);
    else
        setUpItemQuery(q);
    applySearch(q, viewType, search, nullptr);
    if (!sort.isEmpty() || viewType != 0)
        applySort(q, sort.isEmpty() ? QStringLiteral("sorszam") : sort);
    q.open();
}

QList<int> columnWidths(const QList<double>& shares, int available, const QList<int>& minimums)
{
    QList<int> w;
    int deficit = 0, spare = 0;
    for (int i = 0; i < shares.size(); ++i) {
        const int share = int(std::lround(available * shares.at(i)));
        const int min = minimums.value(i, 0);
        deficit += std::max(0, min - share);
        w << std::max(share, min);
        spare += std::max(0, w.last() - min);
    }
    // Shares 0.2 and 0.8 of 100 with minimums 40 and 0 start as 40 and 80: deficit 20, spare 80,
    // cut 0.25, so the result is 40 and 60. Rounding the cut up cannot take a column below its
    // minimum, because its room above that is a whole number and cut is at most 1.
    if (deficit > 0 && spare > 0) {
        const double cut = std::min(1.0, double(deficit) / spare);
        for (int i = 0; i < w.size(); ++i) {
            const int min = minimums.value(i, 0);
            w[i] -= int(std::ceil((w.at(i) - min) * cut));
        }
    }
    return w;
}

QString orderField(const QStringList& sql)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*ORDER\\s+BY\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // The first line starting with ORDER decides. A direction or a second field, as in "ORDER BY
    // cim DESC;", fails the pattern and gives an empty name, on which the key source declines.
    for (const QString& line : sql)
        if (line.toUpper().startsWith(QLatin1String("ORDER"))) {
            const QRegularExpressionMatch m = re.match(line);
            return m.hasMatch() ? m.captured(1) : QString();
        }
    return QString();
}

} // namespace tekavo::views
