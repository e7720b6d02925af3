// News and programs list of the maker's web site: the parts that need no window.
#include "online/core/online.h"

#include "base/basicservices.h"
#include "online/core/download.h"
#include "store/helpers.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QFile>
#include <QRegularExpression>

namespace tekavo {

namespace {
// Asks a web site for news and for a list of programs, and keeps the programs in a local table.
// For news, the stored number of the last dismissed item goes into the request address, and
// ParseNews turns the answer into one item or nothing. For programs, the downloaded answer passes
// through a file into ImportPrograms, which replaces the table's rows in one transaction;
// LoadPrograms then reads them back, filtered and ordered. Both answers are text with fields
// parted by '|' and a whole number in front.
const QString NewsSection = QStringLiteral("frm_Hirfolyam");
const QString NewsKey = QStringLiteral("Hir");

// Both tests must pass: the pattern refuses empty text and stray characters, toInt refuses what an
// int cannot hold. "+12" gives 12, while "12a" and "99999999999" give false, and then the value
// must not be used.
bool isWholeNumber(const QString& text, int& value)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}
} // namespace

int LastDismissedNews()
{
    // A damaged or overflowing setting counts as 0, the same as nothing dismissed.
    int n = 0;
    return isWholeNumber(IniReadStr(NewsSection, NewsKey, QStringLiteral("0")).trimmed(), n) ? n : 0;
}

void SetLastDismissedNews(int number)
{
    IniWriteStr(NewsSection, NewsKey, QString::number(number));
}

QString NewsRequestUrl(int lastDismissed)
{
    return WebBaseAddress() +
           QStringLiteral("/hirfolyam.php?prg=%1&hir=%2").arg(NewsProgramNumber).arg(lastDismissed);
}

QString NewsDetailsUrl(int number)
{
    return WebBaseAddress() + QStringLiteral("/hirek.php?hir=%1").arg(number);
}

std::optional<NewsItem> ParseNews(const QByteArray& utf8)
{
    QString text = Utf8ToHungarianText(utf8);
    // The lines are joined with CR LF whatever the server sent.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Lone CRs are turned only after the CR LF pairs; the other way round each pair would become
    // two line breaks.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QStringList fields = text.split(QLatin1Char('|'));
    const QString first = fields.value(0).trimmed();
    int number = 0;
    // The number is not compared with the dismissed one here: "12|Title|Text" gives item 12
    // whatever was dismissed, while "-3|Title" gives nothing. Missing fields come out empty and
    // fields after the third are ignored.
    if (first.isEmpty() || first == QLatin1String("0") || !isWholeNumber(first, number) || number <= 0)
        return std::nullopt;
    NewsItem item;
    item.number = number;
    item.title = fields.value(1).trimmed();
    item.body = fields.value(2).trimmed();
    return item;
}

QString ProgramsUrl()
{
    return WebBaseAddress() + QStringLiteral("/eszkozok/programok.php");
}

QString ProgramsFile()
{
    return SettingsFolder + QStringLiteral("/programok.txt");
}

QString ProgramShort(const QString& description)
{
    // The limit counts the text without the dots, so 67 characters come back unchanged and 68
    // become at most 70. Trimming keeps a space from standing before the dots.
    if (description.size() <= 67)
        return description;
    return description.left(67).trimmed() + QStringLiteral("...");
}

QString ProgramFreeText(const QString& ingyenes)
{
    return ingyenes == QLatin1String("I") ? QStringLiteral("Igen") : QStringLiteral("Nem");
}

bool IsWebAddress(const QString& address)
{
    const QString a = address.trimmed();
    return a.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           a.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

void EnsureProgramsTable(Store& store)
{
    if (!store.resolveTable(QStringLiteral("programok")).isEmpty())
        return;
    // The primary key is what makes a repeated program number fail in ImportPrograms and undo the
    // whole import.
    store.exec(QStringLiteral("CREATE TABLE programok(programok INT,programok_nev CHAR(50),link CHAR(255),"
                              "letoltlink CHAR(255),kategoria CHAR(50),ingyenes CHAR(1),leiras CHAR(255),"
                              "PRIMARY KEY (programok));"));
}

int ImportPrograms(Store& store, const QByteArray& utf8)
{
    QString text = Utf8ToHungarianText(utf8);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break does not make a second line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // An empty answer leaves no line and "1|Name" with a final line break leaves one, so both stop
    // here, before the table is created or emptied.
    if (lines.size() <= 1)
        return -1;
    EnsureProgramsTable(store);
    int imported = 0;
    // The delete and the inserts share one transaction, so a failure halfway brings the old list
    // back. It begins outside the try block: if beginning fails, there is nothing to roll back.
    store.beginExclusive();
    try {
        store.exec(QStringLiteral("DELETE FROM programok;"));
        for (const QString& line : std::as_const(lines)) {
            if (line.trimmed().isEmpty())
                continue;
            const QStringList f = line.split(QLatin1Char('|'));
            int number = 0;
            // Lines without a leading whole number are skipped and not counted; missing later
            // fields are stored as empty text.
            if (!isWholeNumber(f.value(0).trimmed(), number))
                continue;
            // Bound values: the downloaded text never becomes part of the statement.
            store.exec(QStringLiteral("INSERT INTO programok (programok, programok_nev, link, letoltlink, "
                                      "kategoria, ingyenes, leiras) VALUES (:n, :nev, :link, :letolt, :kat, "
                                      ":ingy, :leiras);"),
                       {{QStringLiteral("n"), number},
                        {QStringLiteral("nev"), f.value(1)},
                        {QStringLiteral("link"), f.value(2)},
                        {QStringLiteral("letolt"), f.value(3)},
                        {QStringLiteral("kat"), f.value(4)},
                        {QStringLiteral("ingy"), f.value(5)},
                        {QStringLiteral("leiras"), f.value(6)}});
            ++imported;
        }
        store.commit();
    } catch (...) {
        store.rollback();
        throw;
    }
    return imported;
}

int ImportProgramsFile(Store& store)
{
    QFile f(ProgramsFile());
    if (!f.open(QIODevice::ReadOnly))
        return -1; // no file: the table keeps its list
    if (f.size() > ProgramsDownloadLimit)
        return -1; // not a list the download would have kept
    return ImportPrograms(store, f.readAll());
}

bool RefreshPrograms(Store& store, QString& errorText)
{
    const QString file = ProgramsFile();
    // Without the old file, a failed download cannot leave an earlier list to be taken for the new
    // one.
    QFile::remove(file);
    DownloadFileWait(ProgramsUrl(), file, errorText, false, ProgramsDownloadLimit);
    if (!errorText.isEmpty())
        return false;
    // The result is not looked at: a downloaded list too short to import leaves the old rows and
    // still returns true.
    ImportProgramsFile(store);
    return true;
}

QList<ProgramRow> LoadPrograms(Store& store, const QString& searchText, const QString& orderField)
{
    QStringList sql{QStringLiteral("SELECT programok, programok_nev, link, letoltlink, kategoria, ingyenes, "
                                   "leiras FROM programok"),
                    QStringLiteral("WHERE (1=1)"), QStringLiteral("ORDER BY programok_nev;")};
    // The search condition is appended straight after "(1 = 1)", so it has to be empty or bring
    // its own connecting word.
    SetWhere(sql, QStringLiteral("(1 = 1)") +
                      SearchCondition(QStringLiteral("programok_nev;kategoria;leiras"), searchText, true));
    SetOrderBy(sql, orderField);
    QList<ProgramRow> rows;
    Statement st(store, sql.join(QLatin1Char('\n')));
    while (st.step()) {
        ProgramRow r;
        r.number = st.value(0).toInt();
        r.name = st.value(1).toString();
        r.link = st.value(2).toString();
        r.downloadLink = st.value(3).toString();
        r.category = st.value(4).toString();
        r.free = st.value(5).toString();
        r.description = st.value(6).toString();
        rows.append(r);
    }
    return rows;
}

} // namespace tekavo
