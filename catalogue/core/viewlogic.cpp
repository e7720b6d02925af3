#include "catalogue/core/viewlogic.h"

#include "catalogue/core/views.h"
#include "store/dataset.h"
#include "store/helpers.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cmath>

namespace tekavo::views {

void applySearch(Query& q, ViewQuery& view, const QString& text, SearchIndex* index,
                 std::shared_ptr<SearchIndex::Scan> scan)
{
    view.setSearch(text);
    q.setSelect(view.select());
    q.clearKeyAccelerator();
    if (!index) {
        q.setKeySource(nullptr);
        return;
    }
    const int viewType = view.viewType();
    const bool words = view.hasWords();
    // When the orders are not in memory yet, the store orders the view's keys and the
    // texts in memory thin them.
    if (words && index->ready())
        q.setKeyAccelerator(view.viewCondition(),
                            [index, viewType, text, scan] { return index->keepTest(viewType, text, scan); });
    // Evaluated at every open, so that a reopen sees the catalogue as it is then and
    // takes the view's order as it is then.
    const ViewQuery* shown = &view;
    q.setKeySource([shown, index, viewType, text, words, scan](std::vector<qint64>& keys) {
        if (!index->ready(true))
            return false;
        const QString field = shown->orderField();
        const bool desc = shown->descending();
        std::shared_ptr<SearchIndex::Scan> s = scan;
        if (words && (!s || !s->done() || !index->orderedKeys(viewType, field, desc, s.get(), keys))) {
            // No finished scan of the texts as they are now: scan them at once.
            s = index->startScan(viewType, text);
            if (!s)
                return false;
            s->run(QDeadlineTimer(QDeadlineTimer::Forever));
        }
        return index->orderedKeys(viewType, field, desc, words ? s.get() : nullptr, keys);
    });
}

void applySort(Query& q, ViewQuery& view, const QString& field, bool descending)
{
    view.setOrder(field, descending);
    q.setSelect(view.select());
}

void openShownView(Query& q, int viewType, const QString& search, const QString& sort)
{
    if (viewType == 0)
        setUpSearchQuery(q);
    else
        setUpItemQuery(q);
    ViewQuery view(viewType);
    if (!sort.isEmpty())
        view.setOrder(sort);
    applySearch(q, view, search, nullptr);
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
    if (deficit > 0 && spare > 0) {
        const double cut = std::min(1.0, double(deficit) / spare);
        for (int i = 0; i < w.size(); ++i) {
            const int min = minimums.value(i, 0);
            w[i] -= int(std::ceil((w.at(i) - min) * cut));
        }
    }
    return w;
}

} // namespace tekavo::views
