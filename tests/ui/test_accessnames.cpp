// The accessible names that controls take from the labels and hints around them.
#include "ui/accessnames.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace tekavo;

// Builds controls into a window and returns the one whose name is checked.
using Build = std::function<QWidget*(QWidget* window)>;
// Makes Build known to QMetaType, through which addColumn<Build>() stores the builder of a row and
// QFETCH hands it back.
Q_DECLARE_METATYPE(Build)

class TestAccessNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test. Test mode moves the writable QStandardPaths locations to
    // folders of their own, so a run stays away from the user's real settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Qt Test runs this first, then calls labelName() once for each row.
    void labelName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("mnemonic and colon") << QStringLiteral("&Cím:") << QStringLiteral("Cím");
        // In Qt's label syntax "&&" is a literal ampersand and a single "&" marks the shortcut
        // letter, so one "&" stays and the other goes. The space before the colon goes too.
        QTest::newRow("doubled ampersand") << QStringLiteral("Kiadó && &terjesztő :")
                                           << QStringLiteral("Kiadó & terjesztő");
        QTest::newRow("lines") << QStringLiteral("Adatbázis\nelérési útvonala") << QStringLiteral("Adatbázis elérési útvonala");
        // The colon stands outside the bold tags, so both the markup and the colon have to go to
        // leave "Év".
        QTest::newRow("rich text") << QStringLiteral("<b>Év</b>:") << QStringLiteral("Év");
        // Nothing is left once the colon is cut, and the result is an empty name, not ":".
        QTest::newRow("only a colon") << QStringLiteral(":") << QString();
    }

    void labelName()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(LabelName(text), name);
    }

    // Each row holds a builder instead of a finished control, because the controls need the window
    // that controlNames() creates afresh for every row. An empty expected name means that the
    // control must stay unnamed.
    void controlNames_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("name");

        QTest::newRow("buddy anywhere") << Build([](QWidget* w) {
            auto* v = new QVBoxLayout(w);
            auto* e = new QLineEdit(w);
            auto* l = new QLabel(QStringLiteral("&Cím:"), w);
            l->setBuddy(e);
            // The box comes first and its label below it, so the buddy link has to give the name,
            // not the position.
            v->addWidget(e);
            v->addWidget(l);
            return static_cast<QWidget*>(e);
        }) << QStringLiteral("Cím");
        QTest::newRow("label left on the row") << Build([](QWidget* w) {
            auto* h = new QHBoxLayout(w);
            auto* e = new QLineEdit(w);
            h->addWidget(new QLabel(QStringLiteral("Szerző:"), w));
            // The spacing is a layout item without a widget. It stands between label and box and
            // must not end the search for the label.
            h->addSpacing(6);
            h->addWidget(e);
            return static_cast<QWidget*>(e);
        }) << QStringLiteral("Szerző");
        // Label and box are in different layouts: the box is in the inner row, the label in the
        // outer column above that row.
        QTest::newRow("label above a row of box and button") << Build([](QWidget* w) {
            auto* v = new QVBoxLayout(w);
            auto* h = new QHBoxLayout;
            auto* c = new QComboBox(w);
            c->setEditable(true);
            h->addWidget(c);
            h->addWidget(new QToolButton(w));
            v->addWidget(new QLabel(QStringLiteral("Műfaj"), w));
            v->addLayout(h);
            return static_cast<QWidget*>(c);
        }) << QStringLiteral("Műfaj");
        QTest::newRow("text box of a drop-down box") << Build([](QWidget* w) {
            auto* v = new QVBoxLayout(w);
            auto* c = new QComboBox(w);
            c->setEditable(true);
            v->addWidget(new QLabel(QStringLiteral("Kiadó:"), w));
            v->addWidget(c);
            // The inner line edit is a child of the combo box and in no layout of the window, so
            // its name has to come from the label of the box around it.
            return static_cast<QWidget*>(c->lineEdit());
        }) << QStringLiteral("Kiadó");
        QTest::newRow("sign button by its tool tip") << Build([](QWidget* w) {
            auto* v = new QVBoxLayout(w);
            auto* h = new QHBoxLayout;
            auto* b = new QToolButton(w);
            // The sign alone tells a listener nothing. The tool tip has to win over it and also
            // over the "Szerző" label above the row, which would fit the line edit.
            b->setText(QStringLiteral("…"));
            b->setToolTip(QStringLiteral("Szerző kiválasztása"));
            h->addWidget(new QLineEdit(w));
            h->addWidget(b);
            v->addWidget(new QLabel(QStringLiteral("Szerző"), w));
            v->addLayout(h);
            return static_cast<QWidget*>(b);
        }) << QStringLiteral("Szerző kiválasztása");
        QTest::newRow("grid cell left") << Build([](QWidget* w) {
            auto* g = new QGridLayout(w);
            auto* s = new QSpinBox(w);
            // A label in the same column as the right one but a row higher: the spin box in row 1
            // must take "Év", not "Hossz".
            g->addWidget(new QLabel(QStringLiteral("Hossz:"), w), 0, 0);
            g->addWidget(new QLabel(QStringLiteral("Év:"), w), 1, 0);
            g->addWidget(s, 1, 1);
            return static_cast<QWidget*>(s);
        }) << QStringLiteral("Év");
        QTest::newRow("grid cell above") << Build([](QWidget* w) {
            auto* g = new QGridLayout(w);
            auto* e = new QLineEdit(w);
            // Cell (1, 0), left of the box, stays empty, so the label in the row above, same
            // column, gives the name.
            g->addWidget(new QLabel(QStringLiteral("Megjegyzés"), w), 0, 1);
            g->addWidget(e, 1, 1);
            return static_cast<QWidget*>(e);
        }) << QStringLiteral("Megjegyzés");
        QTest::newRow("form row") << Build([](QWidget* w) {
            auto* f = new QFormLayout(w);
            auto* e = new QLineEdit(w);
            // This addRow() overload takes a ready label and sets no buddy, unlike the one that
            // takes a string, so the name has to come from the form row itself.
            f->addRow(new QLabel(QStringLiteral("&Nyelv:"), w), e);
            return static_cast<QWidget*>(e);
        }) << QStringLiteral("Nyelv");
        QTest::newRow("another control's label names nothing else") << Build([](QWidget* w) {
            auto* h = new QHBoxLayout(w);
            auto* other = new QLineEdit(w);
            auto* l = new QLabel(QStringLiteral("Ár:"), w);
            // The label is directly left of e, yet it belongs to the other box by its buddy link,
            // so e gets no name from it.
            l->setBuddy(other);
            auto* e = new QLineEdit(w);
            h->addWidget(other);
            h->addWidget(l);
            h->addWidget(e);
            return static_cast<QWidget*>(e);
        }) << QString();
        QTest::newRow("a control between") << Build([](QWidget* w) {
            auto* h = new QHBoxLayout(w);
            auto* e = new QLineEdit(w);
            h->addWidget(new QLabel(QStringLiteral("Ár:"), w));
            // The unnamed box in the middle is the one next to "Ár:", so the label must not reach
            // past it to e.
            h->addWidget(new QLineEdit(w));
            h->addWidget(e);
            return static_cast<QWidget*>(e);
        }) << QString();
        QTest::newRow("explicit name stays") << Build([](QWidget* w) {
            auto* h = new QHBoxLayout(w);
            auto* e = new QLineEdit(w);
            e->setAccessibleName(QStringLiteral("Keresés"));
            h->addWidget(new QLabel(QStringLiteral("Szó:"), w));
            h->addWidget(e);
            return static_cast<QWidget*>(e);
        }) << QStringLiteral("Keresés");
        QTest::newRow("hint text") << Build([](QWidget* w) {
            auto* h = new QHBoxLayout(w);
            auto* e = new QLineEdit(w);
            // With no label around, the placeholder serves as the name, without its closing
            // ellipsis.
            e->setPlaceholderText(QStringLiteral("Keresés…"));
            h->addWidget(e);
            return static_cast<QWidget*>(e);
        }) << QStringLiteral("Keresés");
        QTest::newRow("alone on a tab page") << Build([](QWidget* w) {
            auto* v = new QVBoxLayout(w);
            auto* tabs = new QTabWidget(w);
            auto* page = new QWidget;
            auto* memo = new QPlainTextEdit(page);
            (new QVBoxLayout(page))->addWidget(memo);
            tabs->addTab(new QLineEdit, QStringLiteral("Adatok"));
            // The memo has no label, so the caption of its own page names it, without the "&". The
            // page is the second tab, so taking the first or the current caption would give
            // "Adatok" and fail.
            tabs->addTab(page, QStringLiteral("&Tartalom"));
            v->addWidget(tabs);
            return static_cast<QWidget*>(memo);
        }) << QStringLiteral("Tartalom");
        QTest::newRow("placed by hand, label left") << Build([](QWidget* w) {
            auto* l = new QLabel(QStringLiteral("Fájl:"), w);
            l->setGeometry(10, 10, 40, 20);
            auto* e = new QLineEdit(w);
            // No layout here, only geometry: the label spans x 10 to 50 and the box starts at 56,
            // a gap of 6, while their heights overlap (10 to 30 and 8 to 32).
            e->setGeometry(56, 8, 120, 24);
            return static_cast<QWidget*>(e);
        }) << QStringLiteral("Fájl");
        QTest::newRow("placed by hand, label above") << Build([](QWidget* w) {
            auto* l = new QLabel(QStringLiteral("Elválasztó"), w);
            l->setGeometry(10, 10, 80, 20);
            auto* e = new QLineEdit(w);
            // The label spans y 10 to 30 and the box starts at 34, 4 below it, with the same left
            // edge at x 10.
            e->setGeometry(10, 34, 120, 24);
            return static_cast<QWidget*>(e);
        }) << QStringLiteral("Elválasztó");
    }

    void controlNames()
    {
        QFETCH(Build, build);
        QFETCH(QString, name);
        QWidget window;
        QWidget* control = build(&window);
        // Called directly on a window that is never shown, so the rows test the naming rules apart
        // from the automatic run that the next test covers.
        NameControls(&window);
        QCOMPARE(control->accessibleName(), name);
    }

    // Names follow their labels; the naming runs by itself when a window shows.
    void namesFollowLabelsWhenShown()
    {
        // Has to come before show(): this test never calls NameControls() itself, so the names can
        // only come from what is installed here.
        InstallControlNaming(QCoreApplication::instance());
        QWidget window;
        auto* h = new QHBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("Szerző:"), &window);
        auto* e = new QLineEdit(&window);
        h->addWidget(label);
        h->addWidget(e);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(e->accessibleName(), QStringLiteral("Szerző"));
        QCOMPARE(label->buddy(), e); // the label relation that screen readers on Linux follow
        label->setText(QStringLiteral("Előadó:"));
        // Showing the window again is what brings the new label text into the name. The check
        // follows without a wait, so the naming must be done by the time show() returns.
        window.hide();
        window.show();
        QCOMPARE(e->accessibleName(), QStringLiteral("Előadó"));
        // A row added to the shown window is named when it shows.
        auto* added = new QLineEdit(&window);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Cím:"), &window));
        row->addWidget(added);
        h->addLayout(row);
        // Qt shows widgets added to a visible window only later, from the event loop. The retrying
        // compare keeps that loop running until the name arrives, where a plain QCOMPARE would
        // look too early.
        QTRY_COMPARE(added->accessibleName(), QStringLiteral("Cím"));
    }
};

// Supplies a main() with the QApplication that widgets need and runs the private slots in the
// order of their declaration.
QTEST_MAIN(TestAccessNames)
#include "test_accessnames.moc"
