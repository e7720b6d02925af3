// Lookup lists, the resolve step on "OK", list fields and the binding tables.
#include "tests/store/testutil.h"

#include "editors/core/editorlayouts.h"
#include "editors/core/lookupbindings.h"
#include "editors/core/lookupfields.h"
#include "store/dataset.h"
#include "store/storeerror.h"

#include <QSet>

using namespace tekavo;

namespace {

// Exercises the path from a lookup name typed in an editor to the key stored on the item, plus the
// lists and binding tables around it. Each test that touches a store builds its own
// CatalogueFixture, seeds lookup rows where it needs them, and hands an open dataset in insert or
// edit state to the resolve functions. Those write to the dataset and may add lookup rows, so
// results are checked on both sides: field values on the item and row counts read by SQL. The
// binding test instead compares the layout, lookup, list and resolve tables of the nine editor
// types with one another.
int count(Store& s, const QString& sql)
{
    Statement q(s, sql);
    q.step();
    return int(q.int64(0));
}

// Rows "name|tip" (tip empty: no scope column value); returns their keys.
QList<int> addRows(CatalogueFixture& f, const QString& table, const QStringList& rows)
{
    // Keys are collected in the order of the rows, so an index into rows is also an index into the
    // returned list.
    QList<int> keys;
    for (const QString& r : rows) {
        // Empty parts are kept: "|1" gives an empty name with scope 1, and "" still gives one
        // empty part, so p.at(0) exists for every row.
        const QStringList p = r.split(QLatin1Char('|'));
        // The marker "<null>" becomes an invalid QVariant, which lets a test tell a missing name
        // from an empty one.
        const QVariant name = p.at(0) == QLatin1String("<null>") ? QVariant() : QVariant(p.at(0));
        keys << f.addLookup(table, name, p.size() > 1 ? p.at(1).toInt() : -1);
    }
    return keys;
}

} // namespace

class TestLookupFields : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void fillList_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("expected");
        // Of the seven rows, "Zene Kft" drops out for its scope 3 and the empty and missing names
        // add nothing. The four left follow the leading empty line, with both "Móra" entries kept.
        QTest::newRow("scope, creation order, no empty names, duplicates stay")
            << "kiado"
            << QStringList{"Móra|1", "Zene Kft|3", "Európa|1", "|1", "<null>|1", "Móra|1", "Akkord|1"} << 1
            << QStringList{"", "Móra", "Európa", "Móra", "Akkord"};
        // The stored empty name gives no second blank line, and "Delfin" stays ahead of "Ablak",
        // so the list is not sorted by name.
        QTest::newRow("no scope: every row")
            << "sorozat" << QStringList{"Delfin", "", "Ablak"} << -1 << QStringList{"", "Delfin", "Ablak"};
        QTest::newRow("empty table: the empty line") << "polc" << QStringList{} << -1 << QStringList{""};
    }
    void fillList()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, rows);
        QFETCH(int, scope);
        QFETCH(QStringList, expected);
        // The body runs once for each data row, so the fixture is local and keys or names of one
        // case cannot disturb the next.
        CatalogueFixture f;
        addRows(f, table, rows);
        QCOMPARE(FillLookupList(f.store, table, lookupNameColumn(table), scope), expected);
    }

    // The resolve step: the item's name text becomes the key of the first matching row.
    void resolve_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<int>("expectedRow"); // index into rows, -1: a new row
        QTest::addColumn<QString>("expectedName");
        const QVariant null;
        QTest::newRow("case ignored, stored capitals win")
            << "kiado" << QStringList{"Kossuth|1"} << 1 << QVariant("kossuth") << 0 << "Kossuth";
        // A stored name that is only the beginning of the typed text does not count as a match.
        QTest::newRow("whole text must match")
            << "kiado" << QStringList{"Kossuth|1"} << 1 << QVariant("Kossuth Kiadó") << -1 << "Kossuth Kiadó";
        // Folding that knows only ASCII would keep Á and á apart and add a second row here.
        QTest::newRow("Hungarian letters, upper and lower")
            << "kiado" << QStringList{"árpád|4"} << 4 << QVariant("ÁRPÁD") << 0 << "árpád";
        // These two letters lie outside Latin-1, so folding limited to that range would pass the
        // row above and fail this one.
        QTest::newRow("ő and ű too") << "mufaj" << QStringList{"Őszi dűlő|3"} << 3 << QVariant("ŐSZI DŰLŐ")
                                     << 0 << "Őszi dűlő";
        QTest::newRow("other scope only: a new row in ours")
            << "kiado" << QStringList{"Hungaroton|3"} << 1 << QVariant("Hungaroton") << -1 << "Hungaroton";
        // Row 0 belongs to scope 2. Rows 1 and 2 both match when case is ignored, and the earlier
        // one supplies the key and the spelling "Regény".
        QTest::newRow("two of a name: the first") << "mufaj" << QStringList{"Egyéb|2", "Regény|1", "regény|1"}
                                                  << 1 << QVariant("REGÉNY") << 1 << "Regény";
        QTest::newRow("no scope") << "sorozat" << QStringList{"Delfin", "Ablak"} << -1 << QVariant("ablak")
                                  << 1 << "Ablak";
        QTest::newRow("empty text finds the empty name")
            << "sorozat" << QStringList{"Delfin", ""} << -1 << QVariant(QString()) << 1 << "";
        // Row 1 has no name at all and is still found. The expected name is "" because a missing
        // value reads as an empty string.
        QTest::newRow("missing text finds the missing name")
            << "minoseg" << QStringList{"Jó|4", "<null>|4"} << 4 << null << 1 << "";
        QTest::newRow("empty text, no empty row: one is added")
            << "targykor" << QStringList{"Film|33"} << 33 << null << -1 << "";
        // The leading blank is not trimmed, so " A1" and "A1" end up as two rows.
        QTest::newRow("blanks are text")
            << "polc" << QStringList{"A1"} << -1 << QVariant(" A1") << -1 << " A1";
        // The stored name has 25 characters and the typed text begins with the same 25. Cutting
        // happens before the search; otherwise each save of the long text would miss row 0 and add
        // another row.
        QTest::newRow("longer than the lookup's name: cut, as stored")
            << "polc" << QStringList{"Nappali nagy szekrény fel"} << -1
            << QVariant("Nappali nagy szekrény felső polc") << 0 << "Nappali nagy szekrény fel";
    }
    void resolve()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, rows);
        QFETCH(int, scope);
        QFETCH(QVariant, typed);
        QFETCH(int, expectedRow);
        QFETCH(QString, expectedName);
        CatalogueFixture f;
        const QList<int> keys = addRows(f, table, rows);
        // The item's key column bears the name of the lookup table itself, so one string serves as
        // both.
        const QString key = table, name = lookupNameColumn(table);
        Table tbl(&f.store);
        tbl.setTableName(QStringLiteral("konyv"));
        tbl.open();
        // The item is never posted: the dataset only has to accept values, and the lookup table is
        // the one whose rows are counted.
        tbl.insert();
        tbl.setValue(key, 999); // a key set earlier (by a picker) is replaced
        tbl.setValue(name, typed);
        ResolveLookupText(f.store, tbl, table, key, scope, name);
        // The count before resolving is the number of seeded rows, so the fixture must start with
        // these tables empty.
        const int before = int(rows.size());
        const int now = count(f.store, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        if (expectedRow >= 0) {
            QCOMPARE(tbl.value(key).toInt(), keys.at(expectedRow));
            QCOMPARE(now, before);
        } else {
            QCOMPARE(now, before + 1);
            // The row with the highest key is taken as the new one. The scope column is selected
            // only when there is a scope, so column 2 may be read only in that case.
            Statement q(f.store, QStringLiteral("SELECT %1, %2%3 FROM %1 ORDER BY %1 DESC LIMIT 1")
                                     .arg(key, name, scope >= 0 ? QStringLiteral(", tip") : QString()));
            QVERIFY(q.step());
            QCOMPARE(tbl.value(key).toInt(), int(q.int64(0)));
            QCOMPARE(q.value(1).toString(), expectedName);
            if (scope >= 0)
                QCOMPARE(int(q.int64(2)), scope);
        }
        // The item takes over the stored spelling or the cut text, not what was typed.
        QCOMPARE(tbl.value(name).toString(), expectedName);
        // The second save of the same text finds what the first one found or added.
        const int keyAfterFirst = tbl.value(key).toInt();
        // The text is typed again in its first form, because the item now holds the stored
        // spelling and would give an easier match.
        tbl.setValue(name, typed);
        ResolveLookupText(f.store, tbl, table, key, scope, name);
        QCOMPARE(tbl.value(key).toInt(), keyAfterFirst);
        QCOMPARE(count(f.store, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), now);
    }

    // The classification mark is keyed by its own text; an item without one must save
    // again and again.
    void classificationMark()
    {
        CatalogueFixture f;
        Table tbl(&f.store);
        tbl.setTableName(QStringLiteral("konyv"));
        tbl.open();
        // Cancelling drops the item but not the lookup row added for it. The first round adds the
        // empty mark and the next two must find it, hence one row after three rounds.
        for (int i = 0; i < 3; ++i) {
            tbl.insert();
            // Key and name are the same column here, so whatever is written as the key is also the
            // item's text.
            ResolveLookupText(f.store, tbl, QStringLiteral("szakjel"), QStringLiteral("szakjel"), -1,
                              QStringLiteral("szakjel"));
            QCOMPARE(tbl.value(QStringLiteral("szakjel")).toString(), QString());
            tbl.cancel();
        }
        QCOMPARE(count(f.store, QStringLiteral("SELECT COUNT(*) FROM szakjel")), 1);
        tbl.insert();
        tbl.setValue(QStringLiteral("szakjel"), QStringLiteral("894.511"));
        ResolveLookupText(f.store, tbl, QStringLiteral("szakjel"), QStringLiteral("szakjel"), -1,
                          QStringLiteral("szakjel"));
        QCOMPARE(tbl.value(QStringLiteral("szakjel")).toString(), QStringLiteral("894.511"));
        QCOMPARE(count(f.store, QStringLiteral("SELECT COUNT(*) FROM szakjel WHERE szakjel = '894.511'")), 1);
    }

    // The whole resolve of an editor, the columns it does not show included; a lookup row
    // deleted meanwhile comes back under the item's name.
    void resolveItem()
    {
        CatalogueFixture f;
        const int kossuth = addRows(f, QStringLiteral("kiado"), {QStringLiteral("Kossuth|1")}).first();
        Table tbl(&f.store);
        tbl.setTableName(QStringLiteral("konyv"));
        tbl.open();
        tbl.insert();
        tbl.setValue(QStringLiteral("az"), 1);
        tbl.setValue(QStringLiteral("tipus"), 1);
        tbl.setValue(QStringLiteral("kiado_nev"), QStringLiteral("KOSSUTH"));
        tbl.setValue(QStringLiteral("mufaj_nev"), QStringLiteral("Regény"));
        tbl.setValue(QStringLiteral("prgtipus_nev"), QStringLiteral("magyar"));
        ResolveItemLookups(f.store, tbl, 1);
        QCOMPARE(tbl.value(QStringLiteral("kiado")).toInt(), kossuth);
        QCOMPARE(tbl.value(QStringLiteral("kiado_nev")).toString(), QStringLiteral("Kossuth"));
        QCOMPARE(count(f.store,
                       QStringLiteral("SELECT COUNT(*) FROM mufaj WHERE tip = 1 AND mufaj_nev = 'Regény'")),
                 1);
        // This lookup is filed under its own scope 121, not under the item type 1 as the genre
        // above is.
        QCOMPARE(count(f.store, QStringLiteral("SELECT COUNT(*) FROM prgtipus WHERE tip = 121")), 1);
        // The item was given no text for these four, so each table gains a single row.
        for (const char* t : {"polc", "szakjel", "sorozat", "targykor"})
            QCOMPARE(count(f.store, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))),
                     1);
        tbl.post();

        // The lookup row is deleted in a picker; the next save brings it back.
        f.store.exec(QStringLiteral("DELETE FROM kiado"));
        // The item still holds the old key and the name "Kossuth". Only the name can lead back to
        // a row, as the key now points at nothing.
        tbl.edit();
        ResolveItemLookups(f.store, tbl, 1);
        QCOMPARE(count(f.store,
                       QStringLiteral("SELECT COUNT(*) FROM kiado WHERE tip = 1 AND kiado_nev = 'Kossuth'")),
                 1);
        // A different key shows that the item was moved to the new row instead of keeping its dead
        // reference.
        QVERIFY(tbl.value(QStringLiteral("kiado")).toInt() != kossuth);
        tbl.post();
        // Saved again without change: nothing more is added.
        tbl.edit();
        ResolveItemLookups(f.store, tbl, 1);
        tbl.post();
        for (const char* t : {"polc", "szakjel", "sorozat", "targykor", "kiado", "mufaj", "prgtipus"})
            QCOMPARE(count(f.store, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(t))),
                     1);

        // The VHS editor resolves the subject it does not show, under 33.
        tbl.insert();
        // A new item has no texts, so resolving type 6 needs only empty rows: the subject under
        // 33, the quality under the type number itself.
        ResolveItemLookups(f.store, tbl, 6);
        QCOMPARE(count(f.store, QStringLiteral("SELECT COUNT(*) FROM targykor WHERE tip = 33")), 1);
        QCOMPARE(count(f.store, QStringLiteral("SELECT COUNT(*) FROM minoseg WHERE tip = 6")), 1);
    }

    void appendList_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("A, B, C") << QStringList{"A", "B", "C"} << "A, B, C";
        // The empty pick still gets its separator: "A" becomes "A, " and then "A, , C". Only the
        // first name goes in without one.
        QTest::newRow("empty element") << QStringList{"A", "", "C"} << "A, , C";
        // Three names of 120 and two separators make 364 characters. The cut at 255 keeps two
        // whole names, both separators (244) and 11 characters of the third.
        const QString longName(120, QLatin1Char('x'));
        QTest::newRow("cut at 255") << QStringList{longName, longName, longName}
                                    << (longName + ", " + longName + ", " + longName).left(255);
    }
    void appendList()
    {
        QFETCH(QStringList, picked);
        QFETCH(QString, expected);
        QString list;
        for (const QString& p : picked)
            list = AppendListName(list, p);
        QCOMPARE(list, expected);
        QVERIFY(list.size() <= ListColumnWidth);
    }

    // Every binding names a control of its editor's layout, and every table exists.
    void bindingsMatchLayouts()
    {
        CatalogueFixture f;
        for (int type = 1; type <= 9; ++type) {
            const EditorLayout& l = editorLayout(type);
            // Names gathers the layout's controls and later the buttons of the bindings, since
            // focus may be sent to either kind.
            QSet<QString> names, combos, lists;
            for (const auto& row : l.rows)
                for (const EditorCell& c : row) {
                    names << c.name;
                    if (c.kind == EditorCell::Combo)
                        combos << c.name;
                    // List bindings refer to the column and not to the control name, so that is
                    // what is collected for them.
                    if (c.kind == EditorCell::List)
                        lists << c.column;
                }
            QSet<QString> bound;
            for (const LookupBinding& b : lookupBindings(type)) {
                bound << b.combo;
                QVERIFY2(!f.store.resolveTable(b.table).isEmpty(), qPrintable(b.table));
                names << b.button;
            }
            // Comparing whole sets catches both directions: a combo without a binding and a
            // binding without a combo.
            QCOMPARE(bound, combos);
            QSet<QString> boundLists;
            for (const ListBinding& b : listBindings(type)) {
                boundLists << b.column;
                names << b.addButton << b.clearButton;
            }
            QCOMPARE(boundLists, lists);
            // Focus targets are checked in a second pass, when names is complete; a lookup may
            // send focus to a button that belongs to a list binding.
            for (const LookupBinding& b : lookupBindings(type))
                QVERIFY2(b.focusAfter.isEmpty() || names.contains(b.focusAfter), qPrintable(b.focusAfter));
            for (const ListBinding& b : listBindings(type)) {
                QVERIFY2(b.addFocusAfter.isEmpty() || names.contains(b.addFocusAfter),
                         qPrintable(b.addFocusAfter));
                QVERIFY(b.clearFocusAfter.isEmpty() || names.contains(b.clearFocusAfter));
            }
            // Every shown lookup is resolved, and every resolved table exists.
            QSet<QString> resolved;
            for (const ResolveStep& s : resolveOrder(type)) {
                resolved << s.table;
                QVERIFY(!f.store.resolveTable(s.table).isEmpty());
            }
            // Only inclusion is required, because the resolve order may also hold tables the
            // editor does not show.
            for (const LookupBinding& b : lookupBindings(type))
                QVERIFY2(resolved.contains(b.table), qPrintable(b.table));
            QCOMPARE(l.rows.first().first().column, QStringLiteral("sorszam"));
        }
    }
};

// The run has a QCoreApplication only, so no test here may create a widget.
QTEST_GUILESS_MAIN(TestLookupFields)
#include "test_lookupfields.moc"
