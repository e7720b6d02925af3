// The painter's PDF output: a page drawn again (by then from shaped glyphs kept from
// earlier pages) prints exactly as the first time, when every text was new.
#include "reports/engine/furniture.h"
#include "reports/engine/paginator.h"
#include "reports/engine/reportpainter.h"
#include "reports/engine/textmetrics.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tekavo::reports;

namespace {

PageItem text(double x, double y, double w, const QStringList& lines, const FontSpec& font,
              Align align = Align::Left)
{
    PageItem i;
    i.kind = PageItem::Text;
    i.rect = QRectF(x, y, w, 5);
    i.lines = lines;
    i.font = font;
    i.align = align;
    i.lineHeight = lineHeightMm(font);
    return i;
}

Page samplePage(int number)
{
    Page p;
    p.number = number;
    p.items.push_back(text(10, 10, 0, {QStringLiteral("Könyvek listája (részletes)")}, arial(16).asBold()));
    p.items.push_back(text(10, 20, 30, {QStringLiteral("Lelt.szám")}, arial(9).asItalic()));
    p.items.push_back(text(40, 20, 20, {QStringLiteral("12 450")}, arial(9).asBold(), Align::Right));
    p.items.push_back(text(70, 20, 40, {QStringLiteral("Őszi űrhajó")}, segoe(8), Align::Center));
    // Wider than its box: cut at the edge.
    p.items.push_back(text(10, 30, 15, {QStringLiteral("Árvíztűrő tükörfúrógép és társai")}, arial(9)));
    p.items.push_back(text(10, 40, 80,
                           {QStringLiteral("Első sor, hosszú szöveg"), QStringLiteral("második sor"),
                            QStringLiteral("  harmadik  ")},
                           times(9)));
    p.items.push_back(text(10, 60, 80, {QStringLiteral("Te\u0301ka \u03a9 \u4e2d\u6587")}, arial(9)));
    p.items.push_back(text(10, 280, 75, {QStringLiteral("nyomtatva: 2024.03.15 10:20:30")}, courier(6)));
    PageItem rule;
    rule.kind = PageItem::Line;
    rule.rect = QRectF(QPointF(10, 70), QPointF(200, 70));
    rule.lineWidth = 0.4;
    rule.color = QColor(192, 192, 192);
    p.items.push_back(rule);
    return p;
}

// The drawing commands of the first page of a PDF file, unpacked.
QByteArray firstPageContents(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = f.readAll();
    const qsizetype start = pdf.indexOf(">>\nstream\n");
    const qsizetype end = pdf.indexOf("endstream", start);
    if (start < 0 || end < 0)
        return {};
    // qUncompress wants the size up front; a generous guess does.
    QByteArray packed(4, '\0');
    packed[1] = char(0x10);
    packed += pdf.mid(start + 10, end - start - 10);
    return qUncompress(packed);
}

QByteArray writeOnePage(const QString& file)
{
    PdfSink pdf(file, QStringLiteral("Próba"));
    pdf.add(samplePage(1));
    return pdf.finish() ? firstPageContents(file) : QByteArray();
}

} // namespace

class TestReportPainter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void pageDrawnAgainPrintsTheSame()
    {
        QTemporaryDir dir;
        // Every text is new the first time; later files draw them from what was kept.
        const QByteArray first = writeOnePage(dir.filePath(QStringLiteral("1.pdf")));
        QVERIFY(first.contains("BT"));
        QVERIFY(first.contains(" Tj"));
        for (int n = 2; n <= 3; ++n)
            QCOMPARE(writeOnePage(dir.filePath(QStringLiteral("%1.pdf").arg(n))), first);
    }

    // A PDF replaces the old file only when finished; an abandoned one leaves it as it was.
    void pdfReplacesOnlyWhenFinished()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lista.pdf"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("régi");
        }
        {
            PdfSink pdf(file, QStringLiteral("Próba"));
            QVERIFY(pdf.isOpen());
            pdf.add(samplePage(1));
            // abandoned: an error on the way
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("régi"));
        f.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("lista.pdf")});
        QVERIFY(!writeOnePage(file).isEmpty());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("%PDF"));
    }
};

QTEST_MAIN(TestReportPainter)
#include "test_reportpainter.moc"
