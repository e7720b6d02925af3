// Text measured for the page model: widths taken from letter advances must be exactly the
// widths the font measures, in every font the reports use, for any mix of letters.
#include "reports/engine/furniture.h"
#include "reports/engine/textmetrics.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

using namespace tekavo::reports;

namespace {

// Measured the plain way, on a device of the same resolution as the page model's.
double measuredMm(const QString& text, const FontSpec& font)
{
    static QImage device = [] {
        QImage i(4, 4, QImage::Format_ARGB32);
        const int dpm = int(1200 / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return QFontMetricsF(reportFont(font), &device).horizontalAdvance(text) * (25.4 / 1200);
}

QList<FontSpec> reportFonts()
{
    QList<FontSpec> out;
    for (const FontSpec& f : {arial(9), segoe(8), segoe(10), courier(6), courier(8), times(9), arial(16)}) {
        out << f << f.asBold() << f.asItalic() << f.asBold().asItalic();
    }
    return out;
}

} // namespace

class TestTextMetrics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void widthsAreThoseTheFontMeasures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("hungarian") << QStringLiteral("Árvíztűrő tükörfúrógép ŐŰőű");
        QTest::newRow("would-be ligatures") << QStringLiteral("office fluffy affiliate");
        QTest::newRow("numbers and signs") << QStringLiteral("12 345,67 Ft (2024.03.15) #00042 – ½");
        QTest::newRow("spaces at both ends") << QStringLiteral("  Sorrend: Cím  ");
        QTest::newRow("combining accent") << QStringLiteral("Te\u0301ka i\u0308");
        QTest::newRow("tab") << QStringLiteral("a\tb");
        QTest::newRow("greek and cyrillic") << QStringLiteral("Ωμέγα Жизнь");
        QTest::newRow("not in the font") << QStringLiteral("\u4e2d\u6587 abc");
    }
    void widthsAreThoseTheFontMeasures()
    {
        QFETCH(QString, text);
        for (const FontSpec& f : reportFonts()) {
            // Twice: the second time from what was learnt the first time.
            for (int pass = 0; pass < 2; ++pass)
                QVERIFY2(
                    textWidthMm(text, f) == measuredMm(text, f),
                    qPrintable(
                        QStringLiteral("%1 %2 %3%4").arg(f.family).arg(f.size).arg(f.bold).arg(f.italic)));
        }
    }

    void anyMixOfLettersAddsUpExactly()
    {
        QString letters;
        for (char16_t c = 0x20; c < 0x7f; ++c)
            letters += QChar(c);
        for (char16_t c = 0xa0; c < 0x250; ++c)
            letters += QChar(c);
        QRandomGenerator rng(20240315);
        for (const FontSpec& f : reportFonts())
            for (int n = 0; n < 300; ++n) {
                QString s;
                const int len = 1 + int(rng.bounded(30));
                for (int i = 0; i < len; ++i)
                    s += letters.at(int(rng.bounded(int(letters.size()))));
                QVERIFY2(textWidthMm(s, f) == measuredMm(s, f), qPrintable(f.family + QLatin1Char(' ') + s));
            }
    }
};

QTEST_MAIN(TestTextMetrics)
#include "test_textmetrics.moc"
