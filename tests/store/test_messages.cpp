// Message boxes: captions, icons and answers through the test seam.
#include "messages.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

using namespace tekavo;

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
};

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
