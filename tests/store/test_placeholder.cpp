/*
 * Runs a single empty test slot that passes at once.
 */
#include <QTest>
class T : public QObject { Q_OBJECT private Q_SLOTS: void ok() {} };
QTEST_MAIN(T)
#include "test_placeholder.moc"
