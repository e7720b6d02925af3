// Message boxes: captions, icons and answers through the test seam.
#include "messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace tekavo;

// Tests the message box functions in two ways. With test mode on, calls are recorded instead of
// shown, questions take a queued answer, and the record is then read back to check captions and
// icons. The second test switches test mode off, lets a real question box open and has a timer
// press a button in it, then switches the mode on again.
class TestMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        MessageSeam::enableTestMode();
    }

    void boxes()
    {
        ShowError(QStringLiteral("e"));
        ShowWarning(QStringLiteral("w"));
        ShowInfo(QStringLiteral("i"));
        MessageSeam::setNextAnswer(true);
        QVERIFY(AskYesNo(QStringLiteral("Valóban?"), QStringLiteral("Megerősítés")));
        QVERIFY(!AskYesNo(QStringLiteral("Valóban?"), QStringLiteral("Megerősítés"))); // no answer queued: No
        const QList<ShownMessage> shown = MessageSeam::takeShown();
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
        MessageSeam::disableTestMode();
        QStringList texts;
        QTimer poll;
        // AskYesNo() blocks until the box closes, so the click has to come from a timer that is
        // already running and fires inside the box's own event loop.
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
        // Restored before the checks, because a failing QVERIFY returns from the method at once.
        MessageSeam::enableTestMode();
        QVERIFY(!yes);
        // The order of the buttons depends on the platform style.
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("Igen"), QStringLiteral("Nem")}));
    }
};

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
