/*
 * Prints the items of one type as a list grouped by a field the user picks. PrintGrouped() asks
 * for the grouping and, if wanted, the key of a single group; PreviewGrouped() then builds the
 * SQL, opens it and hands the rows and a matching layout to the preview. The options window and
 * the layout both draw on one table of type definitions. The chosen GroupOption shapes the query's
 * filter and order as well as the group header, so the same option has to go to both.
 */
#include "groupedlists.h"

#include "appfont.h"
#include "dataset.h"
#include "furniture.h"
#include "picklookup.h"
#include "preview.h"
#include "rowsource.h"
#include "testseam.h"
#include "windowplacement.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <span>
#include <vector>

namespace tekavo::reports {

namespace {

// The tables below hold accented letters as UTF-8 bytes; decoding them as Latin-1 would garble the
// captions.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// One printed column: its title, the query field beneath it, and the left edge and width of both.
// The edges leave a small gap: the books' author column ends at 18.5 + 57.1 = 75.6 and the title
// column starts at 76.7. Each `field` has to be among those groupedQueryLines() selects for the
// type.
struct Column
{
    const char* title;
    const char* field;
    double x, w;
    bool right = false;
    const char* mask = "";
};

const Column BookColumns[] = {{"Azon.", "sorszam", 0, 17.2, false, "00000"},
                              {"Szerző", "szerzo", 18.5, 57.1},
                              {"Cím", "cim", 76.7, 94.2},
                              {"Ár", "ar", 172.0, 17.2, true}};
const Column ProgramColumns[] = {{"Azon.", "azonosito", 0, 17.2},
                                 {"Program neve", "cim", 18.5, 98.2},
                                 {"Kiadó/szerző", "kiado_nev", 117.7, 57.2}};
const Column MusicColumns[] = {{"Azon.", "azonosito", 0, 17.2},
                               {"Előadó/szerző", "szerzo", 18.5, 57.2},
                               {"Album/cím", "cim", 76.7, 98.2}};
// For films the kiado lookup holds the director and szerzo the leading actors, which is why these
// fields stand under such titles.
const Column FilmColumns[] = {{"Azon.", "azonosito", 0, 17.2},
                              {"Cím", "cim", 18.5, 77.1},
                              {"Rendezte", "kiado_nev", 96.6, 36.0},
                              {"Főszereplők", "szerzo", 133.6, 55.9}};
// Differs from the film columns only in the first field, sorszam in place of azonosito.
const Column DvdColumns[] = {{"Azon.", "sorszam", 0, 17.2},
                             {"Cím", "cim", 18.5, 77.1},
                             {"Rendezte", "kiado_nev", 96.6, 36.0},
                             {"Főszereplők", "szerzo", 133.6, 55.9}};
const Column SheetMusicColumns[] = {
    {"Azon.", "azonosito", 0, 17.2}, {"Szerző", "szerzo", 18.5, 57.2}, {"Cím", "cim", 76.7, 98.2}};

// A grouping: its caption in the options window, the item's key field (which is also the
// lookup table the picker lists), the picker's `tip` scope (-1: every row) and, where it
// differs from the caption, the picker's title.
struct Option
{
    const char* caption;
    // Also goes into the SQL as a column of konyv, so it must be a bare column name.
    const char* key;
    int scope;
    const char* pickCaption = nullptr;
};

// One grouped list per item type. The names follow the type's unit name ("Konyv":
// frm_NyomKonyv3, TqrKonyv3, QrKonyv3) and its list name ("Könyvek": "Könyvek nyomtatás",
// "Könyvek listája"); `identifier` names the few lists that print another identifier.
struct TypeDef
{
    const char* unit;
    const char* name;
    const char* brand;
    double footerSize;
    std::vector<Option> options;
    // A view of one of the static arrays above, not a copy; some types share an array, so a change
    // to the film or music columns shows in several lists.
    std::span<const Column> columns;
    // Null gives "Qr" + unit + "3"; a string that is not null is used as it stands.
    const char* identifier = nullptr;
};

// clang-format off
const TypeDef Types[] = {
    {"Konyv", "Könyvek", "Tov Zerodida", 6,
     {{"Műfaj", "mufaj", 1}, {"Kiadó", "kiado", 1}, {"Tárgykör", "targykor", 1}, {"Sorozat", "sorozat", -1},
      {"Nyelv", "prgtipus", 121}},
     BookColumns},
    {"CDProgi", "Program CD-k", "Tov Zerodida", 8,
     {{"Kiadó", "kiado", 2}, {"Típus", "prgtipus", 1, "Program típus"}},
     ProgramColumns},
    {"CDZene", "Zenei CD-k", "Tov Zerodida", 8,
     {{"Műfaj", "mufaj", 3}, {"Kiadó", "kiado", 3}},
     MusicColumns, "QrVHS3"},
    {"CDVideo", "Video CD-k", "Tov Zerodida", 8,
     {{"Műfaj", "mufaj", 4}, {"Formátum", "minoseg", 4}, {"Rendező", "kiado", 4}, {"Nyelvi típus", "prgtipus", 21}},
     FilmColumns},
    {"Bakelit", "Hanglemezek", "Zerodida", 8,
     {{"Műfaj", "mufaj", 3}, {"Kiadó", "kiado", 3}},
     MusicColumns, ""},
    {"VHS", "Videokazetták", "Tov Tekavo", 6,
     {{"Műfaj", "mufaj", 4}, {"Minőség", "minoseg", 6}, {"Rendező", "kiado", 4},
      {"Nyelv", "prgtipus", 21, "Nyelvi típus"}},
     FilmColumns},
    // The cassettes' "Minőség" option groups by genre.
    {"Hang", "Hangkazetták", "Tov Zerodida", 8,
     {{"Kiadó", "kiado", 3}, {"Minőség", "mufaj", 3, "Műfaj"}},
     MusicColumns},
    {"DVD", "DVD-k", "Tov Zerodida", 8,
     {{"Műfaj", "mufaj", 4}, {"Rendező", "kiado", 4}, {"Nyelvi típus", "prgtipus", 21}},
     DvdColumns},
    {"Kotta", "Kották", "Tov Zerodida", 8,
     {{"Műfaj", "mufaj", 99}, {"Kiadó", "kiado", 1}, {"Típus", "targykor", 99}, {"Sorozat", "sorozat", -1},
      {"Nyelv", "prgtipus", 121}},
     SheetMusicColumns, "QrVHS3"},
};
// clang-format on

const TypeDef& def(int type)
{
    // Types count from 1 in table order, so type 6 is Types[5], the video cassettes. A number out
    // of range takes the nearest end: 0 gives books, 12 gives sheet music. The 9 has to follow the
    // table's length.
    return Types[std::clamp(type, 1, 9) - 1];
}

QList<GroupOption> optionsOf(const TypeDef& d)
{
    QList<GroupOption> out;
    // The key goes in twice, as the item's key field and as the picker's lookup table. Without a
    // title of its own the picker takes the caption; for program CDs "Típus" in the window becomes
    // "Program típus" in the picker.
    for (const Option& o : d.options)
        out << GroupOption{u(o.caption), u(o.key), u(o.key), o.scope,
                           u(o.pickCaption ? o.pickCaption : o.caption)};
    return out;
}

} // namespace

GroupedInfo groupedInfo(int type)
{
    const TypeDef& d = def(type);
    const QString unit = u(d.unit);
    const QString name = u(d.name);
    // The window name is also the section under which the dialog's position is kept, so changing a
    // unit loses the saved position. Type 3 shows the identifier override: its layout is
    // TqrCDZene3, but its identifier is QrVHS3 and not QrCDZene3.
    return {name + QStringLiteral(" nyomtatás"),
            QStringLiteral("frm_Nyom") + unit + QLatin1Char('3'),
            name + QStringLiteral(" listája"),
            d.identifier ? u(d.identifier) : QStringLiteral("Qr") + unit + QLatin1Char('3'),
            u(d.brand),
            QStringLiteral("Tqr") + unit + QLatin1Char('3'),
            optionsOf(d)};
}

QStringList groupedQueryLines(int type)
{
    QStringList l{QStringLiteral("SELECT"), QStringLiteral("konyv.az,")};
    // The book and DVD columns print sorszam; the other types print azonosito, which is selected
    // for every type below.
    if (type == 1 || type == 8)
        l << QStringLiteral("konyv.sorszam,");
    // The select list runs on here up to sorozat_nev, the one column without a comma, so a new
    // column goes in before it. The outer joins keep an item whose lookup key is unset or has no
    // match; inner joins would drop it from the list.
    for (const char* c : {"konyv.tipus,",
                          "tipus.tipus_nev,",
                          "konyv.szerzo,",
                          "konyv.cim,",
                          "konyv.kiado,",
                          "kiado.kiado_nev,",
                          "konyv.kiadas,",
                          "konyv.targykor,",
                          "targykor.targykor_nev,",
                          "konyv.kolcsonadva,",
                          "konyv.datum,",
                          "konyv.polcon,",
                          "konyv.prgkod,",
                          "konyv.prgtipus,",
                          "prgtipus.prgtipus_nev,",
                          "konyv.mufaj,",
                          "mufaj.mufaj_nev,",
                          "konyv.minoseg,",
                          "minoseg.minoseg_nev,",
                          "konyv.kotetszam,",
                          "konyv.hossz,",
                          "konyv.tartalom,",
                          "konyv.azonosito,",
                          "konyv.szoveg,",
                          "konyv.lista,",
                          "konyv.isbn,",
                          "konyv.alcim,",
                          "konyv.szerkeszto,",
                          "konyv.ar,",
                          "konyv.sorozat,",
                          "sorozat.sorozat_nev",
                          "FROM konyv",
                          "LEFT OUTER JOIN tipus ON (konyv.tipus = tipus.tipus)",
                          "LEFT OUTER JOIN kiado ON (konyv.kiado = kiado.kiado)",
                          "LEFT OUTER JOIN targykor ON (konyv.targykor = targykor.targykor)",
                          "LEFT OUTER JOIN prgtipus ON (konyv.prgtipus = prgtipus.prgtipus)",
                          "LEFT OUTER JOIN mufaj ON (konyv.mufaj = mufaj.mufaj)",
                          "LEFT OUTER JOIN minoseg ON (konyv.minoseg = minoseg.minoseg)",
                          "LEFT OUTER JOIN sorozat ON (konyv.sorozat = sorozat.sorozat)"})
        l << QString::fromLatin1(c);
    return l;
}

QString groupedCondition(int type, const GroupOption& option, int groupKey)
{
    // The item's own columns are named with their table: the joined lookups have
    // columns of the same names.
    QString c = QStringLiteral("WHERE (konyv.tipus=%1)").arg(type);
    // A negative key means every group, while 0 is a key like any other. Type 4 grouped by mufaj
    // with key 12 gives WHERE (konyv.tipus=4) and (konyv.mufaj = 12). The field name becomes part
    // of the SQL text, so it has to come from the type table.
    if (groupKey >= 0)
        c += QStringLiteral(" and (konyv.%1 = %2)").arg(option.keyField).arg(groupKey);
    // The rows are printed in query order, so this ordering is what has to bring the items of a
    // group together.
    return c + QStringLiteral("\r\n") + option.orderBy();
}

QStringList groupedSql(int type, const GroupOption& option, int groupKey)
{
    QStringList l = groupedQueryLines(type);
    // Splits at the line break groupedCondition() puts after the filter, so that the filter and
    // the order become separate lines of the statement.
    for (const QString& line : groupedCondition(type, option, groupKey).split(QStringLiteral("\r\n")))
        l << line;
    return l;
}

ReportLayout groupedLayout(int type, const GroupOption& option)
{
    const TypeDef& d = def(type);
    const GroupedInfo info = groupedInfo(type);
    ReportLayout r;
    r.title = QStringLiteral("Egyszerű lista nyomtatás");
    r.name = info.layoutName;
    const bool books = type == 1;
    // Books are set tighter than the other types: their titles sit at 10.3 and pageHeader() gets
    // 14.9, against 14.6 and 19.2, and their rows are 5.3 high instead of 6.6.
    const double titlesY = books ? 10.3 : 14.6;
    Band h = pageHeader(info.heading, titlesY + 4.6, 1.5);
    Band detail;
    detail.kind = BandKind::Detail;
    detail.height = books ? 5.3 : 6.6;
    // Title and value are built from the same entry in one pass, so they share left edge, width
    // and alignment.
    for (const Column& c : d.columns) {
        const Align a = c.right ? Align::Right : Align::Left;
        h.elements << label(c.x, titlesY, u(c.title), arial(9).asItalic(), c.w, a);
        Element f = field(c.x, books ? 0.3 : 1.3, c.w, u(c.field), arial(9), a);
        f.mask = u(c.mask);
        detail.elements << f;
    }
    r.bands << h;
    Band g;
    g.kind = BandKind::GroupHeader;
    g.height = 6.6;
    // The group is told by its key, while the header prints the option's name field; the query has
    // to select both.
    g.groupField = option.keyField;
    g.ruleBottom = true;
    g.elements << field(0, 1.8, 0, option.nameField(), segoe(10).asBold());
    // The detail band was filled in the loop above but goes in after the group header, giving the
    // order page header, group header, detail, page footer.
    r.bands << g << detail;
    r.bands << pageFooter(d.footerSize, standardFooterLeft(),
                          {{ElementKind::Label, info.identifier},
                           {ElementKind::Label, QString()},
                           {ElementKind::Label, info.brand}});
    return r;
}

Tfrm_NyomCsop::Tfrm_NyomCsop(int type, QWidget* owner) : QDialog(owner)
{
    const GroupedInfo info = groupedInfo(type);
    // done() saves the position under this same section, so the two have to agree.
    m_section = info.windowName;
    setObjectName(m_section);
    setWindowTitle(info.windowCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* group = new QGroupBox(QStringLiteral("Sorrend (csoport)"), this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto* gl = new QGridLayout(group);
    // Two columns filled from top to bottom, the left one taking the odd button. Five options give
    // 3 rows: 0 to 2 go left, 3 and 4 go right.
    const int rows = int((info.options.size() + 1) / 2);
    for (int i = 0; i < info.options.size(); ++i) {
        auto* b = new QRadioButton(info.options.at(i).caption, group);
        // Radio buttons of one parent exclude each other, so with the first one checked there is a
        // choice from the start.
        b->setChecked(i == 0);
        gl->addWidget(b, i % rows, i / rows);
        // Buttons are kept in the order of info.options; the index selectedOption() returns is
        // used to look up the GroupOption.
        options << b;
    }
    CheckBox1 = new QCheckBox(QStringLiteral("Csak egy csoport nyomtatása"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* box = new QDialogButtonBox(this);
    auto* print = box->addButton(QStringLiteral("Nyomtat"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("btnNyomtat"));
    print->setDefault(true);
    box->addButton(QStringLiteral("Bezár"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnBezar"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* root = new QVBoxLayout(this);
    root->addWidget(group);
    root->addWidget(CheckBox1);
    root->addWidget(box);
    // Holds the window at its layout's size, so the user can move it but not resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);
    ApplyWindowFont(this);
    RestoreWindowPos(this, m_section);
}

int Tfrm_NyomCsop::selectedOption() const
{
    for (int i = 0; i < options.size(); ++i)
        if (options.at(i)->isChecked())
            return i;
    return 0;
}

void Tfrm_NyomCsop::done(int r)
{
    // Accepting, rejecting and closing the window all come through done(), so the position is
    // saved whichever way it ends. It is saved before the base call, which hides the window.
    SaveWindowPos(this, m_section);
    QDialog::done(r);
}

// Returns true with `option` and `groupKey` filled, or false when the user backs out. A groupKey
// of -1 stands for every group. Leaving the picker returns false with `option` already changed, so
// the results count only on true.
bool AskGroupedOptions(Store& store, int type, GroupOption& option, int& groupKey, int directorKey,
                       QWidget* owner)
{
    const QList<GroupOption> choices = groupedInfo(type).options;
    int chosen = 0;
    bool oneGroup = false;
    // Scripted: the option's index (-1: nothing printed) and the "one group" check box.
    QStringList captions;
    for (const GroupOption& o : choices)
        captions << o.caption;
    if (const auto a =
            TestSeam::ask(TestSeam::Kind::Pick, {groupedInfo(type).windowCaption, captions.join(u'|')})) {
        if (a->choice < 0)
            return false;
        // An index past the end takes the last option: with two choices, 5 becomes 1. Every type
        // has at least two options, so the upper bound is not below the lower one, as std::clamp
        // requires.
        chosen = std::clamp(a->choice, 0, int(choices.size()) - 1);
        oneGroup = a->checked;
    } else {
        Tfrm_NyomCsop w(type, owner);
        if (w.exec() != QDialog::Accepted)
            return false;
        chosen = w.selectedOption();
        oneGroup = w.CheckBox1->isChecked();
    }
    option = choices.at(chosen);
    // Set before the check box is looked at, so that an unticked box leaves every group selected.
    groupKey = -1;
    if (oneGroup) {
        // The VHS director picker opens on the director of the item last opened in an editor.
        const int initial = type == 6 && option.keyField == QLatin1String("kiado") ? directorKey : -1;
        // A scope of 0 or more limits the picker to rows with that `tip`: the genres of video CDs
        // are asked for with 4. With scope -1 no filter field is named and the 0 is only a filler.
        const int key = PickLookupKey(store, initial, option.pickTable, option.pickCaption,
                                      option.scope >= 0 ? QStringLiteral("tip") : QString(),
                                      option.scope >= 0 ? option.scope : 0, owner);
        // Without a key nothing is printed; going on with -1 would print every group instead of
        // the one asked for.
        if (key < 0)
            return false;
        groupKey = key;
    }
    return true;
}

void PreviewGrouped(Store& store, int type, const GroupOption& option, int groupKey, QWidget* owner)
{
    Query q(&store);
    q.setSql(groupedSql(type, option, groupKey));
    q.open();
    // The source holds a reference to the query and reads rows on demand, so the query has to be
    // open before the preview starts and is closed only after it returns.
    DatasetSource rows(q);
    PreviewReport(groupedLayout(type, option), rows, owner);
    q.close();
}

void PrintGrouped(Store& store, int type, int directorKey, QWidget* owner)
{
    GroupOption option;
    int key = -1;
    // Backing out of the options window or of the picker ends here, before a query is run.
    if (!AskGroupedOptions(store, type, option, key, directorKey, owner))
        return;
    PreviewGrouped(store, type, option, key, owner);
}

} // namespace tekavo::reports
