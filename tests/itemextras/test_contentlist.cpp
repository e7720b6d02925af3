// The content list: lines of the shown items, Hungarian order, title clicks, choosing a row.
#include "tests/store/testutil.h"

#include "base/basicservices.h"
#include "itemextras/core/contentlist.h"
#include "itemextras/gui/tfrm_lista.h"
#include "store/dialect.h"
#include "ui/messages.h"
#include "ui/testseam.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QProcess>
#include <QSignalSpy>
#include <QTreeView>

using namespace tekavo;

// Checks how the text field "lista" of the catalogue's items becomes one sorted list of lines, and
// how a chosen line leads back to its item. The tests follow that path: splitting the text,
// comparing in Hungarian order, gathering lines through the view's query, then the window and the
// command line on top. Every test starts from the same four items, set up in init(), and the
// expected lists are worked out from their texts. A change to those texts means reworking the
// expectations.
class TestContentList : public QObject
{
    Q_OBJECT
    CatalogueFixture* m_fx = nullptr;

    // Writes the list text straight into the item's row. The update takes effect with step();
    // binding the values alone changes nothing.
    void setList(int az, const QString& lista)
    {
        Statement s(m_fx->store, QStringLiteral("UPDATE konyv SET lista = ?1 WHERE az = ?2"));
        s.bind(1, lista);
        s.bind(2, az);
        s.step();
    }

    // The main window's item view with a condition and an order.
    static PagedSelect itemQuery(const QString& where, const QString& order, bool descending = false)
    {
        PagedSelect s;
        s.table = QStringLiteral("konyv");
        s.joins = {{QStringLiteral("tipus"), QStringLiteral("tipus"), QStringLiteral("konyv.tipus")}};
        s.columns = {QStringLiteral("konyv.*"), QStringLiteral("tipus.tipus_nev")};
        s.condition = where;
        s.order = order;
        s.descending = descending;
        // The key settles the order of items whose order value is equal, which the gathered lines
        // rely on for a stable sequence.
        s.key = QStringLiteral("az");
        return s;
    }

    // Reads one column through the model's display role, so the result is what the user sees, in
    // the current sort order.
    static QStringList column(const ContentListModel& m, int c)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, c).data().toString();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
    }

    void init()
    {
        TestSeam::reset();
        delete m_fx;
        m_fx = new CatalogueFixture;
        InitBasicServices(m_fx->dir.filePath(QStringLiteral("prog")),
                          m_fx->dir.filePath(QStringLiteral("common")));
        m_fx->addItem(1, 3, QStringLiteral("Zene A"), QString(), 2);
        m_fx->addItem(2, 3, QStringLiteral("Ábécé"), QString(), 1);
        m_fx->addItem(3, 3, QString(), QString(), 3);
        m_fx->addItem(4, 1, QStringLiteral("Könyv"), QString(), 1);
        // The texts differ on purpose: this one has CRLF breaks, an empty line inside and a break
        // at the end, and yields three lines. Item 2 uses a bare LF, item 3 has no title, and item
        // 4 is of another type, so queries for type 3 must leave out its "kar".
        setList(1, QStringLiteral("cukor\r\n\r\nÁgyú\r\n"));
        setList(2, QStringLiteral("csiga\nalma"));
        setList(3, QStringLiteral("kár"));
        setList(4, QStringLiteral("kar"));
    }

    void cleanup() { TestSeam::reset(); }

    void cleanupTestCase() { delete m_fx; }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("one") << QStringLiteral("a") << QStringList{QStringLiteral("a")};
        QTest::newRow("crlf") << QStringLiteral("a\r\nb")
                              << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("lf and cr") << QStringLiteral("a\nb\rc")
                                   << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                  QStringLiteral("c")};
        QTest::newRow("empty line inside")
            << QStringLiteral("a\r\n\r\nb")
            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
        // A break closes a line and does not open a new one, so nothing follows it here. By the
        // same rule a text that is only a break gives one empty line, while an empty text gives
        // none.
        QTest::newRow("break at the end") << QStringLiteral("a\r\n") << QStringList{QStringLiteral("a")};
        QTest::newRow("only a break") << QStringLiteral("\r\n") << QStringList{QString()};
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(contentlist::splitLines(text), lines);
    }

    void hungarianOrderWithoutCase_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("sorted");
        // "cs" is a letter of its own in Hungarian. Plain character order would put "csiga" before
        // "cukor", since s comes before u; here it follows every word starting with a simple c.
        QTest::newRow("cs after c") << QStringList{QStringLiteral("csiga"), QStringLiteral("cukor"),
                                                   QStringLiteral("dió")}
                                    << QStringList{QStringLiteral("cukor"), QStringLiteral("csiga"),
                                                   QStringLiteral("dió")};
        // The accent counts only when the words are otherwise equal: "kár" follows "kar" but still
        // precedes "kas". Sorting á as a separate letter after a would put "kár" last.
        QTest::newRow("á after a") << QStringList{QStringLiteral("kár"), QStringLiteral("kar"),
                                                  QStringLiteral("kas")}
                                   << QStringList{QStringLiteral("kar"), QStringLiteral("kár"),
                                                  QStringLiteral("kas")};
        // Comparing character codes would put both capitalised words before "alma".
        QTest::newRow("case ignored")
            << QStringList{QStringLiteral("Banán"), QStringLiteral("alma"), QStringLiteral("Cékla")}
            << QStringList{QStringLiteral("alma"), QStringLiteral("Banán"), QStringLiteral("Cékla")};
        // By character code "öt" would land behind both words with z; here it stays next to "ok".
        QTest::newRow("zs after z, ö after o") << QStringList{QStringLiteral("zsák"), QStringLiteral("zab"),
                                                              QStringLiteral("öt"), QStringLiteral("ok")}
                                               << QStringList{QStringLiteral("ok"), QStringLiteral("öt"),
                                                              QStringLiteral("zab"), QStringLiteral("zsák")};
    }

    void hungarianOrderWithoutCase()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, sorted);
        std::vector<contentlist::Line> lines;
        for (const QString& s : input)
            lines.push_back({s, QString(), 0});
        QStringList out;
        // sortedOrder() returns positions in the vector and leaves the lines where they are, so
        // the words are looked up through the indices. Column 0 sorts by the line text.
        for (int i : contentlist::sortedOrder(lines, 0))
            out << lines[size_t(i)].line;
        QCOMPARE(out, sorted);
    }

    // The condition carries a named parameter, whose value travels separately in the last
    // argument. Lines come in item order and, within an item, in text order: "cukor", the empty
    // line, "Ágyú". Sorting is a later step. Item 3 shows that a missing title is kept as empty.
    void gathersTheLinesOfTheShownItems()
    {
        // The music view after a search that leaves items 1 and 3 in view.
        const auto lines =
            contentlist::gather(m_fx->store,
                                itemQuery(QStringLiteral("(konyv.tipus = 3) AND (konyv.az <> :kihagy)"),
                                          QStringLiteral("sorszam")),
                                {{QStringLiteral("kihagy"), 2}});
        QStringList got;
        for (const auto& l : lines)
            got << QStringLiteral("%1|%2|%3").arg(l.line, l.title).arg(l.az);
        QCOMPARE(got, QStringList({QStringLiteral("cukor|Zene A|1"), QStringLiteral("|Zene A|1"),
                                   QStringLiteral("Ágyú|Zene A|1"), QStringLiteral("kár||3")}));
    }

    // The lines are those of the view's own statement, every field read, under any
    // condition and order, items of equal order value in key order.
    void linesOfTheViewsStatement_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("descending");
        QTest::newRow("view") << QStringLiteral("(konyv.tipus = 3)") << QStringLiteral("sorszam") << false;
        QTest::newRow("all by title") << QStringLiteral("(1=1)") << QStringLiteral("cim") << false;
        QTest::newRow("by type name, descending")
            << QStringLiteral("(1=1)") << QStringLiteral("tipus_nev") << true;
        QTest::newRow("ties") << QStringLiteral("(1=1)") << QStringLiteral("polcon") << false;
        QTest::newRow("search") << QStringLiteral("(konyv.tipus = 3) AND (UPPER(konyv.cim) LIKE '%ZENE%')")
                                << QStringLiteral("szerzo") << false;
    }

    void linesOfTheViewsStatement()
    {
        QFETCH(QString, where);
        QFETCH(QString, order);
        QFETCH(bool, descending);
        // A second item with the title of item 1 gives the orders something to tie on; the key
        // then decides, so item 1 comes before item 5.
        m_fx->addItem(5, 3, QStringLiteral("Zene A"), QString(), 2);
        setList(5, QStringLiteral("dal"));
        const PagedSelect view = itemQuery(where, order, descending);
        auto text = [](const std::vector<contentlist::Line>& lines) {
            QStringList out;
            for (const auto& l : lines)
                out << QStringLiteral("%1|%2|%3").arg(l.line, l.title).arg(l.az);
            return out;
        };
        // The expected list is built without gather(): the view's statement is run directly and
        // each text is split in the order the rows arrive. Both must agree for every condition and
        // order in the table.
        QStringList plain;
        Statement q(m_fx->store, translateSql(view.statement().join(QLatin1Char('\n'))));
        // The columns are looked up by name because "konyv.*" leaves their positions to the
        // table's definition. The first match counts, and -1 means there is none.
        auto col = [&q](const char* name) {
            for (int i = 0; i < q.columnCount(); ++i)
                if (q.columnName(i) == QLatin1String(name))
                    return i;
            return -1;
        };
        const int lista = col("lista"), cim = col("cim"), az = col("az");
        while (q.step())
            for (const QString& line : contentlist::splitLines(q.value(lista).toString()))
                plain
                    << QStringLiteral("%1|%2|%3").arg(line, q.value(cim).toString()).arg(q.value(az).toInt());
        const QStringList got = text(contentlist::gather(m_fx->store, view, {}));
        QCOMPARE(got, plain);
        // Two empty lists would also be equal, so this guards against a condition that matches
        // nothing.
        QVERIFY(!got.isEmpty());
    }

    void windowSortsAndChooses()
    {
        Tfrm_Lista w;
        w.load(m_fx->store, itemQuery(QStringLiteral("(konyv.tipus = 3)"), QStringLiteral("sorszam")), {});
        // Watches the model from here to the end of the test and fails it if a signal or index
        // turns inconsistent, also while the clicks below re-sort the list.
        QAbstractItemModelTester tester(w.model);
        QCOMPARE(w.windowTitle(), QStringLiteral("Lista"));
        // Three lines of item 1, two of item 2 and one of item 3. "Ágyú" precedes "alma" because g
        // comes before l and the accent carries no weight there.
        QCOMPARE(column(*w.model, 0),
                 QStringList({QString(), QStringLiteral("Ágyú"), QStringLiteral("alma"),
                              QStringLiteral("cukor"), QStringLiteral("csiga"), QStringLiteral("kár")}));
        QCOMPARE(w.model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Lista"));
        QCOMPARE(w.model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Cím"));
        QCOMPARE(w.listView->columnWidth(0), 300);
        // The top row is the empty line from item 1, so selecting it gives key 1.
        QCOMPARE(w.selectedKey(), 1); // the first row is selected
        // A click on "Cím" groups by title; a second click does not reverse.
        for (int i = 0; i < 2; ++i) {
            // Emitting the header's signal stands in for a mouse click on the title, without
            // needing a visible window.
            Q_EMIT w.listView->header()->sectionClicked(1);
            QCOMPARE(column(*w.model, 1), QStringList({QString(), QStringLiteral("Ábécé"),
                                                       QStringLiteral("Ábécé"), QStringLiteral("Zene A"),
                                                       QStringLiteral("Zene A"), QStringLiteral("Zene A")}));
        }
        // Equal titles keep the query's order.
        QCOMPARE(column(*w.model, 0).mid(1, 2),
                 QStringList({QStringLiteral("csiga"), QStringLiteral("alma")}));
        // Sorted by title, row 0 is "kár" of item 3 and rows 1 and 2 are "csiga" and "alma" of
        // item 2. Choosing row 2 must therefore give key 2, and not the item that stood there
        // under the first order.
        w.listView->setCurrentIndex(w.model->index(2, 0));
        QSignalSpy accepted(&w, &QDialog::accepted);
        w.aUgrik->trigger();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(w.selectedKey(), 2);
    }

    // The first run sorts by title through "--by 1", the same column number the window uses; lines
    // under one title keep their text order. The second run has no "--by" and falls back to the
    // order of the lines.
    void commandLineGivesTheSameList()
    {
        QProcess p;
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"),
                {QStringLiteral("--db"), m_fx->location, QStringLiteral("lista"), QStringLiteral("--type"),
                 QStringLiteral("3"), QStringLiteral("--by"), QStringLiteral("1")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(
            QString::fromUtf8(p.readAllStandardOutput()),
            QStringLiteral("Lista\tCím\taz\nkár\t\t3\ncsiga\tÁbécé\t2\nalma\tÁbécé\t2\ncukor\tZene A\t1\n"
                           "\tZene A\t1\nÁgyú\tZene A\t1\n"));
        // The process object can be started again because the first run has finished and its
        // output was already read.
        p.start(QStringLiteral(TEKAVO_BIN_DIR "/tekavo"),
                {QStringLiteral("--db"), m_fx->location, QStringLiteral("lista"), QStringLiteral("--type"),
                 QStringLiteral("3"), QStringLiteral("--search"), QStringLiteral("zene")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
                 QStringLiteral("Lista\tCím\taz\n\tZene A\t1\nÁgyú\tZene A\t1\ncukor\tZene A\t1\n"));
    }

    // No item in the fixture has type 9. With nothing to choose, the action must leave the dialog
    // open, and selectedKey() answers -1 where a chosen row would give an item key.
    void emptyListDoesNothingOnEnter()
    {
        Tfrm_Lista w;
        w.load(m_fx->store, itemQuery(QStringLiteral("(konyv.tipus = 9)"), QStringLiteral("sorszam")), {});
        QCOMPARE(w.model->rowCount(), 0);
        QSignalSpy accepted(&w, &QDialog::accepted);
        w.aUgrik->trigger();
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(w.selectedKey(), -1);
    }

    void doubleClickChoosesAndGeometryIsKept()
    {
        {
            Tfrm_Lista w;
            w.load(m_fx->store, itemQuery(QStringLiteral("(1=1)"), QStringLiteral("sorszam")), {});
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.size(), QSize(601, 448));
            QSignalSpy accepted(&w, &QDialog::accepted);
            // Taken after the window is exposed, because the rectangle of a row is only meaningful
            // once the view is laid out. It is in viewport coordinates, which is why the clicks go
            // to viewport().
            const QRect r = w.listView->visualRect(w.model->index(3, 0));
            // A real double click: the first click selects, the second one chooses.
            QTest::mouseClick(w.listView->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(w.listView->viewport(), Qt::LeftButton, {}, r.center());
            QCOMPARE(accepted.count(), 1);
            // The key is read from the model under Qt::UserRole, so the test does not depend on
            // which line the sort puts in row 3.
            QCOMPARE(w.selectedKey(), w.model->data(w.model->index(3, 0), Qt::UserRole).toInt());
        }
        // The inner block has ended and destroyed the window, so the width must be in the settings
        // by now even though the dialog was left by choosing a row.
        QCOMPARE(IniReadStr(QStringLiteral("frm_Lista"), QStringLiteral("Width"), QString()),
                 QStringLiteral("601"));
    }
};

// Provides main() with an application object for the widgets; the .moc include below it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestContentList)
#include "test_contentlist.moc"
