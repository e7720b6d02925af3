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
        if (c == QLatin1Char('\r') && i + 1 < n && lista.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        out << lista.mid(start);
    return out;
}

QStringList narrowed(const QStringList& sql)
{
    // The main window's item query reads every field of an item; the list needs three. Only
    // that exact select list is narrowed: FROM, the condition and the order stay the
    // statement's own, so the rows and their order are the same (held by a test).
    int from = -1;
    for (int i = 0; i < sql.size() && from < 0; ++i)
        if (sql.at(i).trimmed().startsWith(QLatin1String("FROM "), Qt::CaseInsensitive))
            from = i;
    if (from < 0)
        return sql;
    const QString select = sql.mid(0, from).join(QLatin1Char(' ')).simplified();
    if (select.compare(QLatin1String("SELECT konyv.*, tipus.tipus_nev"), Qt::CaseInsensitive) != 0)
        return sql;
    return QStringList{QStringLiteral("SELECT konyv.az, konyv.cim, konyv.lista")} + sql.mid(from);
}

std::vector<Line> gather(Store& store, const QStringList& sql, const QVariantMap& params)
{
    QString text = translateSql(narrowed(sql).join(QLatin1Char('\n'))).trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    Statement q(store, text);
    q.bind(params);
    int az = -1, cim = -1, lista = -1;
    for (int i = 0; i < q.columnCount(); ++i) {
        const QString name = q.columnName(i).toLower();
        if (name == QLatin1String("az") && az < 0)
            az = i;
        else if (name == QLatin1String("cim") && cim < 0)
            cim = i;
        else if (name == QLatin1String("lista") && lista < 0)
            lista = i;
    }
    if (az < 0 || lista < 0)
        throw StoreError(QStringLiteral("A lekérdezésben nincs az és lista mező."));
    std::vector<Line> out;
    out.reserve(4096);
    while (q.step()) {
        const QString l = q.value(lista).toString();
        if (l.isEmpty())
            continue;
        const QString title = cim >= 0 ? q.value(cim).toString() : QString();
        const int key = int(q.int64(az));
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
        return ka != kb && keys[size_t(ka)].compare(keys[size_t(kb)]) < 0;
    });
    return order;
}

} // namespace tekavo::contentlist
