/*
 * Flattens the multi-line lista texts of a view's items into single lines and works out the order
 * to show them in. gather() runs the view's query and cuts each text with splitLines();
 * sortedOrder() leaves the gathered lines alone and returns indexes into them, so changing the
 * sort column needs no new query.
 */
#include "itemextras/core/contentlist.h"

#include "store/dialect.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace tekavo::contentlist {

QStringList splitLines(const QString& lista)
{
    QStringList out;
    if (lista.isEmpty())
        return out;
    const qsizetype n = lista.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = lista.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out << lista.mid(start, i - start);
        // CR LF counts as one break, so its LF is skipped: "a\r\nb\n\nc" gives a, b, an empty line
        // and c.
        if (c == QLatin1Char('\r') && i + 1 < n && lista.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // After a closing line break start equals n, so "a\n" gives just one line.
    if (start < n)
        out << lista.mid(start);
    return out;
}

std::vector<Line> gather(Store& store, const PagedSelect& view, const QVariantMap& params)
{
    const QString ref = view.ref() + QLatin1Char('.');
    // The order of the fields fixes the column numbers read below: 0 az, 1 cim, 2 lista.
    Statement q(store, translateSql(view.statement({ref + QStringLiteral("az"), ref + QStringLiteral("cim"),
                                                    ref + QStringLiteral("lista")})
                                        .join(QLatin1Char('\n'))));
    q.bind(params);
    std::vector<Line> out;
    out.reserve(4096);
    while (q.step()) {
        const QString l = q.value(2).toString();
        if (l.isEmpty())
            continue;
        const QString title = q.value(1).toString();
        const int key = int(q.int64(0));
        for (const QString& line : splitLines(l))
            out.push_back(Line{line, title, key});
    }
    return out;
}

std::vector<int> sortedOrder(const std::vector<Line>& lines, int column)
{
    QCollator coll{QLocale(QLocale::Hungarian, QLocale::Hungary)};
    coll.setCaseSensitivity(Qt::CaseInsensitive);
    coll.setNumericMode(false);
    coll.setIgnorePunctuation(false);
    // One sort key per distinct text: titles repeat for every line of an item.
    QHash<QString, int> index;
    std::vector<QCollatorSortKey> keys;
    std::vector<int> keyOf(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // Any column other than 1 sorts by the line.
        const QString& t = column == 1 ? lines[i].title : lines[i].line;
        auto it = index.constFind(t);
        if (it == index.constEnd()) {
            it = index.insert(t, int(keys.size()));
            keys.push_back(coll.sortKey(t));
        }
        keyOf[i] = it.value();
    }
    std::vector<int> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int ka = keyOf[size_t(a)], kb = keyOf[size_t(b)];
        // Equal key numbers mean the same text, so the comparison is skipped. Texts differing only
        // in case, such as "Alma" and "alma", have separate keys that compare as 0, and the stable
        // sort keeps them in gathered order.
        return ka != kb && keys[size_t(ka)].compare(keys[size_t(kb)]) < 0;
    });
    return order;
}

} // namespace tekavo::contentlist
