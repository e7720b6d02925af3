#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tekavo {

class Dataset;
class Query;

// The item views and the search view: conditions, grid columns, detail strips.
// Item type 1..9; 0 stands for the search view ("Kereső").
namespace views {

struct GridColumn
{
    QString field;
    QString title; // empty: the field's display label
    double share;
};

struct DetailLabel
{
    QString label;
    QString field;
};

QString tabCaption(int type);    // "Könyvek" ... "Kotta", 0: "Kereső"
QString viewCondition(int type); // "(konyv.tipus = 1)", 0: "(1 = 1)"
QList<GridColumn> gridColumns(int type);
QList<DetailLabel> detailLabels(int type);
// Fields of the search box: "szerzo;cim;targykor_nev;mufaj_nev;kiado_nev" (search view: altipus_nev)
QString searchFields(int type);
QString printTitle(int type);
QString htmlTitle(int type);

// The calculated text polconstr: "Igen" when polcon is true, otherwise "Nem".
void addPolconstr(Dataset& d);
// Display labels, the calculated polconstr, for the item query, which reads the first
// item view until a view is put in (applySearch).
void setUpItemQuery(Query& qry);
// Display labels for the search query, which reads the search view.
void setUpSearchQuery(Query& qry);
// Column title as the grid shows it.
QString columnTitle(const Query& qry, const GridColumn& c);

} // namespace views
} // namespace tekavo
