// The lookup row editor driven by keys: the capital of the first letter, Enter and
// Ctrl+Enter, Escape, the scope of a new row, a row changed or deleted elsewhere, a
// failed save, the placement.
#include "tests/masterdata/typing.h"
#include "tests/store/testutil.h"
#include "ui/testseam.h"

#include "base/basicservices.h"
#include "masterdata/gui/picklookup.h"
#include "masterdata/gui/tfrm_torzsadat_szerkeszt.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/messages.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

using namespace tekavo;

namespace {
// Changed by placementSizeAndFont before it opens an editor; init() puts it back to 10 so that the
// size does not carry over to the next test.
int g_fontSize = 10;
// Registered by address in initTestCase, so it has to be a plain function. It reads the global at
// the time of the call, which lets a test change the size without registering again.
int fontSize()
{
    return g_fontSize;
}
} // namespace

// Opens the real editor on a fresh catalogue for each test, sends it keys and clicks, then checks
// three things: the dialog's result, the row in the store, and the messages recorded by the seam
// or the error handler. The dialogs are shown without a nested event loop, so a test can go on
// examining one after it has closed.
class TestRowEditor : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<CatalogueFixture> f;
    // Filled by the handler set in initTestCase and emptied by init(), so a test counts its own
    // errors from zero.
    QStringList m_errors;

    // Key -1 opens a new row, by default in "kiado" with scope 4; tests of an existing row pass
    // its key with an empty scope column and -1. Returns null when setUp() refuses, as it does for
    // a deleted row. The editor works on f->store, so it must be destroyed before cleanup()
    // releases the fixture; keeping it in a local variable of the test ensures that.
    std::unique_ptr<Tfrm_Torzsadat_Szerkeszt> open(int key, const QString& table = QStringLiteral("kiado"),
                                                   const QString& scopeColumn = QStringLiteral("tip"),
                                                   int scope = 4,
                                                   const QString& caption = QStringLiteral("Rendező"))
    {
        auto d = std::make_unique<Tfrm_Torzsadat_Szerkeszt>(f->store);
        if (!d->setUp(key, table, scopeColumn, scope, caption))
            return nullptr;
        d->show();
        d->activateWindow();
        // A widget has the focus only in an active window, so the hasFocus() checks depend on this
        // wait. A failed activation gives just a warning, since tests that send their keys
        // straight to a widget can still pass.
        if (!QTest::qWaitForWindowActive(d.get()))
            qWarning("editor not active");
        return d;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
        SetWindowFontSizeSource(&fontSize);
        SetAppErrorHandler([this](const QString& text) { m_errors << text; });
    }

    void init()
    {
        // Runs before each data row too, not just before each test function. That is why the "11"
        // row of placementSizeAndFont finds the editor at 10,10 again although the "8" row left it
        // at 30,40.
        TestSeam::reset();
        m_home = std::make_unique<QTemporaryDir>();
        InitBasicServices(m_home->filePath(QStringLiteral("prog")),
                          m_home->filePath(QStringLiteral("common")));
        QDir().mkpath(SettingsFolder);
        InitWorkArea();
        f = std::make_unique<CatalogueFixture>();
        // Drops whatever was recorded while the fixture was being built, so tests may expect an
        // exact number of messages.
        TestSeam::takeShown();
        m_errors.clear();
        g_fontSize = 10;
    }

    void cleanup()
    {
        f.reset();
        m_home.reset();
        TestSeam::reset();
    }

    // Of these rows only "tavasz" changes. An accented letter, a digit, a capital or a blank in
    // first place stays as typed, and no later letter is raised instead: "1 nap" keeps its small
    // n, " a" its small a.
    void firstLetterCapitalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("tavasz") << "tavasz"
                                << "Tavasz";
        QTest::newRow("ádám") << "ádám"
                              << "ádám";
        QTest::newRow("digit first") << "1 nap"
                                     << "1 nap";
        QTest::newRow("capital first") << "Kossuth kiadó"
                                       << "Kossuth kiadó";
        QTest::newRow("blank first") << " a"
                                     << " a";
    }

    void firstLetterCapitalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        auto d = open(-1);
        typeText(d->nameEdit, typed);
        QCOMPARE(d->nameEdit->text(), text);
        // Emptied again, the next letter is a capital again.
        d->nameEdit->clear();
        typeText(d->nameEdit, QStringLiteral("b"));
        QCOMPARE(d->nameEdit->text(), QStringLiteral("B"));
    }

    void ctrlEnterSavesANewRowWithTheScope()
    {
        auto d = open(-1);
        QCOMPARE(d->windowTitle(), QStringLiteral("Rendező"));
        QCOMPARE(d->nameLabel->text(), QStringLiteral("Rendező"));
        // A new row has no key to show until it is saved; renameKeepsTheScope checks the label of
        // an existing one.
        QCOMPARE(d->keyLabel->text(), QString());
        QVERIFY(d->nameEdit->hasFocus());
        typeText(d->nameEdit, QStringLiteral("tarr Béla"));
        // Ctrl+Enter confirms straight from the name field, without the stop on OK that plain
        // Enter makes.
        QTest::keyClick(d->nameEdit, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(d->savedKey() > 0);
        // lookupRow gives the name, then the scope. The 4 comes from the default of open(), and
        // the first t was raised while typing.
        QCOMPARE(f->lookupRow(QStringLiteral("kiado"), d->savedKey()),
                 QVariantList({QStringLiteral("Tarr Béla"), 4}));
    }

    void enterMovesOnAndConfirmsOnOk()
    {
        auto d = open(-1);
        typeText(d->nameEdit, QStringLiteral("x"));
        // Plain Enter in the field just moves the focus: the window stays open and the table still
        // has 0 rows.
        QTest::keyClick(d->nameEdit, Qt::Key_Return);
        QVERIFY(d->okButton->hasFocus());
        QVERIFY(d->isVisible());
        QCOMPARE(f->count(QStringLiteral("kiado")), 0);
        // The keypad's Enter is a different key code from Key_Return, so this covers the second of
        // the two.
        QTest::keyClick(d->okButton, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(f->count(QStringLiteral("kiado")), 1);
    }

    // Neither an empty name nor one already in the same scope is refused or asked about. The count
    // of 3 is the fixture's "Fellini", the empty row and the second "Fellini".
    void emptyAndRepeatedNamesAreSaved()
    {
        f->addLookup(QStringLiteral("kiado"), QStringLiteral("Fellini"), 4);
        auto d = open(-1);
        QTest::mouseClick(d->okButton, Qt::LeftButton);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(f->lookupRow(QStringLiteral("kiado"), d->savedKey()), QVariantList({QStringLiteral(""), 4}));
        auto again = open(-1);
        typeText(again->nameEdit, QStringLiteral("Fellini"));
        QTest::mouseClick(again->okButton, Qt::LeftButton);
        QCOMPARE(f->lookupRow(QStringLiteral("kiado"), again->savedKey()),
                 QVariantList({QStringLiteral("Fellini"), 4}));
        QCOMPARE(f->count(QStringLiteral("kiado")), 3);
        QVERIFY(TestSeam::takeShown().isEmpty());
    }

    // Both ways out are tried with text already typed, once on an existing row and once on a new
    // one. The count of 1 shows that the new row was not inserted, the last check that the old one
    // kept its name.
    void escapeAndCancelChangeNothing()
    {
        const int key = f->addLookup(QStringLiteral("kiado"), QStringLiteral("Fellini"), 4);
        auto d = open(key, QStringLiteral("kiado"), QString(), -1);
        typeText(d->nameEdit, QStringLiteral(" Federico"));
        QTest::keyClick(d->nameEdit, Qt::Key_Escape);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        auto n = open(-1);
        typeText(n->nameEdit, QStringLiteral("valami"));
        QTest::mouseClick(n->cancelButton, Qt::LeftButton);
        QCOMPARE(n->result(), int(QDialog::Rejected));
        QCOMPARE(f->count(QStringLiteral("kiado")), 1);
        QCOMPARE(f->lookupRow(QStringLiteral("kiado"), key), QVariantList({QStringLiteral("Fellini"), 4}));
    }

    // The editor is given no scope here, so saving must leave the stored one alone: the row still
    // has 4 afterwards, not -1.
    void renameKeepsTheScope()
    {
        const int key = f->addLookup(QStringLiteral("kiado"), QStringLiteral("fellini"), 4);
        auto d = open(key, QStringLiteral("kiado"), QString(), -1);
        QCOMPARE(d->nameEdit->text(), QStringLiteral("fellini"));
        QCOMPARE(d->keyLabel->text(), QString::number(key));
        QCOMPARE(d->nameEdit->maxLength(), 50);
        d->nameEdit->setCursorPosition(0);
        QTest::keyClick(d->nameEdit, Qt::Key_Delete);
        // Typed as a capital in front of the remaining "ellini", so the result does not depend on
        // the automatic capital.
        typeText(d->nameEdit, QStringLiteral("F"));
        QTest::keyClick(d->nameEdit, Qt::Key_Return, Qt::ControlModifier);
        // The same key comes back, so the row was updated and not added again.
        QCOMPARE(d->savedKey(), key);
        QCOMPARE(f->lookupRow(QStringLiteral("kiado"), key), QVariantList({QStringLiteral("Fellini"), 4}));
    }

    // A save first compares the stored name with the one the editor knows. If they differ it
    // warns, writes nothing and keeps the window open with the user's text. The second
    // confirmation goes through because the user has by then been shown the new name.
    void rowChangedElsewhereIsNotOverwrittenUnasked()
    {
        const int key = f->addLookup(QStringLiteral("kiado"), QStringLiteral("Fellini"), 4);
        auto d = open(key, QStringLiteral("kiado"), QString(), -1);
        {
            // A second connection plays the other program. Its block ends before the editor saves,
            // so it can hold no lock that would make the save fail for a different reason.
            Store other(QStringLiteral("masik"));
            other.open(f->location);
            other.exec(
                QStringLiteral("UPDATE kiado SET kiado_nev = 'Federico Fellini' WHERE kiado = %1").arg(key));
        }
        d->nameEdit->setText(QStringLiteral("F. Fellini"));
        QTest::keyClick(d->nameEdit, Qt::Key_Return, Qt::ControlModifier);
        auto shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().caption, QStringLiteral("Figyelmeztetés"));
        // The warning quotes the name now in the store, not the one the editor loaded.
        QVERIFY(shown.first().text.contains(QStringLiteral("„Federico Fellini”")));
        QVERIFY(d->isVisible());
        QCOMPARE(d->nameEdit->text(), QStringLiteral("F. Fellini"));
        QCOMPARE(f->lookupRow(QStringLiteral("kiado"), key).value(0).toString(),
                 QStringLiteral("Federico Fellini"));
        // Told what is there, the user confirms again.
        QTest::keyClick(d->nameEdit, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(f->lookupRow(QStringLiteral("kiado"), key).value(0).toString(),
                 QStringLiteral("F. Fellini"));
    }

    // Covers both moments at which the row can be missing. On saving, the editor reports it and
    // closes as rejected, without inserting the row anew; on opening, setUp() fails and no window
    // appears.
    void rowDeletedElsewhere()
    {
        const int key = f->addLookup(QStringLiteral("kiado"), QStringLiteral("Fellini"), 4);
        auto d = open(key, QStringLiteral("kiado"), QString(), -1);
        // Going through the editor's own store is enough here, as the editor learns of the
        // deletion only when it saves.
        f->store.exec(QStringLiteral("DELETE FROM kiado"));
        QTest::keyClick(d->nameEdit, Qt::Key_Return, Qt::ControlModifier);
        // value(0) gives an empty record if nothing was shown, so a missing message fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(TestSeam::takeShown().value(0).text,
                 QStringLiteral("A sort közben egy másik program törölte; nem mentettem semmit."));
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QCOMPARE(f->count(QStringLiteral("kiado")), 0);
        // Already gone when the editor would open.
        QVERIFY(!open(key, QStringLiteral("kiado"), QString(), -1));
        QCOMPARE(TestSeam::takeShown().value(0).text,
                 QStringLiteral("A sort közben egy másik program törölte."));
        // The function that wraps the editor reports the missing row as -1, the same value it
        // would give for no row.
        QCOMPARE(EditLookupRow(f->store, key, QStringLiteral("kiado"), QString(), -1), -1);
    }

    void failedSaveKeepsTheInput()
    {
        auto d = open(-1);
        typeText(d->nameEdit, QStringLiteral("Jancsó Miklós"));
        Store other(QStringLiteral("masik"));
        other.open(f->location);
        // Holding the exclusive transaction open makes the editor's write fail as busy until the
        // rollback below.
        other.beginExclusive();
        // Keeps the wait for the lock to 50 ms, so the failure comes quickly.
        f->store.setBusyTimeout(50);
        QTest::keyClick(d->nameEdit, Qt::Key_Return, Qt::ControlModifier);
        // A database failure arrives through the application's error handler, and must do so once
        // for one attempt.
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(d->isVisible());
        QCOMPARE(d->nameEdit->text(), QStringLiteral("Jancsó Miklós"));
        other.rollback();
        // The same window saves the kept text once the lock is gone, so a failed attempt must not
        // leave the editor or its store unusable.
        QTest::keyClick(d->nameEdit, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(f->lookupRow(QStringLiteral("kiado"), d->savedKey()),
                 QVariantList({QStringLiteral("Jancsó Miklós"), 4}));
    }

    void placementSizeAndFont_data()
    {
        QTest::addColumn<int>("fontSize");
        QTest::newRow("8") << 8;
        QTest::newRow("11") << 11;
    }

    void placementSizeAndFont()
    {
        QFETCH(int, fontSize);
        // Has to be set before open(), which builds and shows the editor with this size.
        g_fontSize = fontSize;
        auto d = open(-1);
        QCOMPARE(d->pos(), QPoint(10, 10));
        QCOMPARE(d->font().pointSize(), fontSize);
        // Lower bounds, because the window may grow with the font, while the name field below
        // keeps its 281 at both sizes.
        QVERIFY(d->width() >= 327 && d->height() >= 157);
        QCOMPARE(d->minimumSize(), d->maximumSize()); // fixed
        QCOMPARE(d->nameEdit->width(), 281);
        // geometry() is relative to the parent, so this comparison with the dialog's rect works
        // for its direct children. It catches a control pushed over the edge by the larger font.
        for (QWidget* w : {static_cast<QWidget*>(d->nameEdit), static_cast<QWidget*>(d->okButton),
                           static_cast<QWidget*>(d->cancelButton), static_cast<QWidget*>(d->nameLabel)})
            QVERIFY2(d->rect().contains(w->geometry()), qPrintable(w->objectName()));
        QCOMPARE(d->nameEdit->palette().color(QPalette::Base), QColor(166, 202, 240));
        d->move(30, 40);
        // The position is remembered even when the editor is left with Escape; the next one opens
        // where this one was moved.
        QTest::keyClick(d->nameEdit, Qt::Key_Escape);
        auto again = open(-1);
        QCOMPARE(again->pos(), QPoint(30, 40));
    }
};

QTEST_MAIN(TestRowEditor)
#include "test_roweditor.moc"
