// Message boxes: captions, icons and answers through the test seam; Qt's own texts; the
// colour of a focused input box.
#include "ui/appfont.h"
#include "ui/filedialogs.h"
#include "ui/messages.h"
#include "ui/startup.h"
#include "ui/testseam.h"
#include "ui/tfrm_inpstr.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace tekavo;

class TestMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSeam::reset();
    }

    void init() { TestSeam::reset(); }

    void cleanup() { TestSeam::reset(); }

    void boxes()
    {
        ShowError(QStringLiteral("e"));
        ShowWarning(QStringLiteral("w"));
        ShowInfo(QStringLiteral("i"));
        TestSeam::nextAnswer(true);
        QVERIFY(AskYesNo(QStringLiteral("Valóban?"), QStringLiteral("Megerősítés")));
        QVERIFY(!AskYesNo(QStringLiteral("Valóban?"), QStringLiteral("Megerősítés"))); // no answer queued: No
        const QList<TestSeam::Shown> shown = TestSeam::takeShown();
        QCOMPARE(shown.size(), 5);
        QCOMPARE(shown.at(0).caption, QStringLiteral("Hiba"));
        QCOMPARE(shown.at(0).icon, QMessageBox::Critical);
        QCOMPARE(shown.at(1).caption, QStringLiteral("Figyelmeztetés"));
        QCOMPARE(shown.at(1).icon, QMessageBox::Warning);
        QCOMPARE(shown.at(2).caption, QStringLiteral("Üzenet"));
        QCOMPARE(shown.at(2).icon, QMessageBox::Information);
        QCOMPARE(shown.at(3).caption, QStringLiteral("Megerősítés"));
        QCOMPARE(shown.at(3).icon, QMessageBox::Question);
    }

    // A real question box: its buttons say "Igen" and "Nem", and "Nem" answers No.
    void yesNoButtonsInHungarian()
    {
        TestSeam::release(TestSeam::Kind::Message);
        QStringList texts;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                poll.stop();
                for (QAbstractButton* b : box->buttons())
                    texts << b->text();
                box->button(QMessageBox::No)->click();
                return;
            }
        });
        poll.start(20);
        const bool yes = AskYesNo(QStringLiteral("Valóban?"), QStringLiteral("Megerősítés"));
        TestSeam::reset();
        QVERIFY(!yes);
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("Igen"), QStringLiteral("Nem")}));
    }

    // Released, a dialog takes a queued answer of its kind all the same, and only the next
    // one; with nothing queued the real dialog shows.
    void queuedAnswerStandsInForTheRealDialog()
    {
        for (TestSeam::Kind k : {TestSeam::Kind::Message, TestSeam::Kind::FileName, TestSeam::Kind::Text})
            TestSeam::release(k);
        QVERIFY(!TestSeam::scripted(TestSeam::Kind::Message));
        QVERIFY(TestSeam::scripted(TestSeam::Kind::Pick));
        // A real dialog is closed at once (a box with "Nem"), so that a fault fails the test.
        int real = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++real;
                if (auto* box = qobject_cast<QMessageBox*>(d))
                    box->button(QMessageBox::No)->click();
                else
                    d->reject();
            }
        });
        poll.start(20);
        TestSeam::nextAnswer(true);
        QVERIFY(AskYesNo(QStringLiteral("Valóban?"), QStringLiteral("Megerősítés")));
        TestSeam::nextFileName(QStringLiteral("/tmp/mentes.zip"));
        QCOMPARE(OpenFileDialog(nullptr, QStringLiteral("Megnyitás"), QStringLiteral("/tmp"),
                                QStringLiteral("ZIP archívumok (*.zip)")),
                 QStringLiteral("/tmp/mentes.zip"));
        TestSeam::nextText(QStringLiteral("Kiss Ödön"));
        QString text;
        QVERIFY(InputText(QStringLiteral("Kölcsönadás"), QStringLiteral("Kinek adod kölcsön?"), text));
        QCOMPARE(text, QStringLiteral("Kiss Ödön"));
        QCOMPARE(real, 0);
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::FileName),
                 QStringList{QStringLiteral("Megnyitás|/tmp|ZIP archívumok (*.zip)")});
        QCOMPARE(TestSeam::takeLines(TestSeam::Kind::Text),
                 QStringList{QStringLiteral("Kölcsönadás|Kinek adod kölcsön?")});
        QCOMPARE(TestSeam::takeShown().size(), 1);
        // Nothing queued any more: the real box, answered "Nem" above, and nothing recorded.
        QVERIFY(!AskYesNo(QStringLiteral("Valóban?"), QStringLiteral("Megerősítés")));
        QCOMPARE(real, 1);
        QVERIFY(TestSeam::takeShown().isEmpty());
    }

    // After a windowed program's start-up, the texts that Qt itself supplies (standard
    // buttons, the context menu of a text box, file and print dialogs) are Hungarian.
    void qtTextsInHungarianAfterStartUp()
    {
        const QString catalogue =
            QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_hu.qm");
        if (!QFile::exists(catalogue))
            QSKIP("Qt's Hungarian texts are not installed (Debian: qt6-translations-l10n)");
        StartGuiProgram(QStringLiteral("Tov_Tekavo"), QStringLiteral("Tov Tekavo - otthoni célra"));
        QCOMPARE(ApplicationTitle(), QStringLiteral("Tov Tekavo - otthoni célra"));
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Mégse"));
        QCOMPARE(buttons.button(QDialogButtonBox::Close)->text(), QStringLiteral("Bezárás"));
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                items << a->text();
        QVERIFY2(!items.filter(QStringLiteral("Beillesztés")).isEmpty(), qPrintable(items.join(u'|')));
        QVERIFY2(items.filter(QStringLiteral("Paste")).isEmpty(), qPrintable(items.join(u'|')));
        // A second start-up call leaves one catalogue in place.
        StartGuiProgram(QStringLiteral("Tov_Tekavo"), QStringLiteral("Tov Tekavo - otthoni célra"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Mégse"));
    }

    // A focused input box is light blue, and plain again when the focus leaves it; a focused
    // box that is destroyed is left alone while it goes.
    void focusedBoxIsLightBlue()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* first = new QLineEdit(&window);
        auto* second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        InstallFocusColour(first);
        InstallFocusColour(second);
        const QColor normal = first->palette().color(QPalette::Base);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        QTRY_COMPARE(first->palette().color(QPalette::Base), QColor(166, 202, 240));
        second->setFocus();
        QTRY_COMPARE(second->palette().color(QPalette::Base), QColor(166, 202, 240));
        QCOMPARE(first->palette().color(QPalette::Base), normal);
        QPointer<QLineEdit> gone = second;
        delete second; // loses the focus in QWidget's destructor
        QVERIFY(gone.isNull());
        QVERIFY(first->isVisible());
    }
};

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
