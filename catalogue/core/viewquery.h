#pragma once

#include "store/pagedselect.h"

#include <QString>
#include <QStringList>

namespace tekavo::views {

// One of the main window's views as a structure: the item view of a type (1..9) or the
// search view (0), with the words of its search box and its order. It gives the SQL
// text the program shows for the view and the parts the store reads it by.
class ViewQuery
{
public:
    explicit ViewQuery(int viewType = 1);

    int viewType() const { return m_type; }
    // The search box's text; no words: the whole view.
    void setSearch(const QString& text) { m_search = text; }
    const QString& search() const { return m_search; }
    bool hasWords() const;
    // One field of the view's select list (its default: "sorszam", the search view "szerzo").
    void setOrder(const QString& field, bool descending = false);
    const QString& orderField() const { return m_order; }
    bool descending() const { return m_descending; }

    // "(konyv.tipus = 1)"; the search view: "(1 = 1)".
    QString viewCondition() const;
    // The view's condition and the word search over its fields (SearchCondition).
    QString condition() const;
    // The statement as the program shows it, one clause a line.
    QStringList lines() const;
    QString text() const { return lines().join(QLatin1Char('\n')); }
    // The parts the store reads the view by (the same rows in the same order).
    PagedSelect select() const;

private:
    // The select list's items as written: expression, then its name when it has one.
    struct Column
    {
        QString expression, name;
    };
    QList<Column> columns() const;
    QList<PagedJoin> joins() const;
    QString orderExpression() const;

    int m_type;
    QString m_search;
    QString m_order;
    bool m_descending = false;
    bool m_orderSet = false; // the search view's own order is written without a ';'
};

} // namespace tekavo::views
