// tekavo: command-line companion of the catalogue, for scripting and for
// checking a catalogue from outside, through the very store the programs use.
#include "basicservices.h"
#include "dataset.h"
#include "delimited.h"
#include "dialect.h"
#include "htmlpage.h"
#include "inifile.h"
#include "maintenance.h"
#include "searchindex.h"
#include "store.h"
#include "storeerror.h"
#include "textfile.h"
#include "viewlogic.h"
#include "views.h"
#include "workbook.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>
#include <cstdio>

using namespace tekavo;

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    s.setEncoding(QStringConverter::Utf8);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    s.setEncoding(QStringConverter::Utf8);
    return s;
}

int usage()
{
    err() << "Használat:\n"
             "  tekavo [--db MAPPA] init              új, üres katalógus létrehozása\n"
             "  tekavo [--db MAPPA] sql \"UTASÍTÁS\"    SQL utasítás(ok) futtatása (\";\"-vel elválasztva)\n"
             "  tekavo [--db MAPPA] list --type T [--search \"SZÖVEG\"] [--sort MEZŐ]\n"
             "                                        egy nézet sorai (T: 1-9 típus, 0 kereső)\n"
             "  tekavo [--db MAPPA] export --type T [--search \"SZÖVEG\"] [--sort MEZŐ]\n"
             "         (--html KI.htm | --csv KI.csv [--sep ';'|tab|','|'|'] [--qualifier '\"'|\"'\"|none]\n"
             "          [--names] [--no-header] | --xlsx KI.xlsx)\n"
             "                                        egy nézet exportja HTML-be, határolt szövegbe, "
             "munkafüzetbe\n"
             "  tekavo [--db MAPPA] reindex           indexek újraépítése\n"
             "  tekavo [--db MAPPA] upgrade           verzióváltás (régebbi adatbázis frissítése)\n"
             "Ha nincs --db, a beállítási fájl adatbázis mappáját használja.\n";
    err().flush();
    return 64;
}

QString cellText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    QString s;
    switch (v.typeId()) {
    case QMetaType::QDate:
        s = v.toDate().toString(Qt::ISODate);
        break;
    case QMetaType::Bool:
        s = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case QMetaType::Double:
        s = QString::number(v.toDouble(), 'g', 15);
        break;
    case QMetaType::QByteArray:
        s = QString::fromLatin1(v.toByteArray().toHex());
        break;
    default:
        s = v.toString();
    }
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return s;
}

void printRows(Query& q)
{
    QStringList header;
    for (const DatasetField& f : q.fields())
        header << f.name;
    out() << header.join(QLatin1Char('\t')) << "\n";
    const int cols = int(q.fields().size());
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c)
            cells << cellText(q.valueAt(r, c));
        out() << cells.join(QLatin1Char('\t')) << "\n";
    }
}

// Runs a statement or a script: statements in turn, cut where SQLite sees their
// ends. A statement that returns rows prints them (a header line, then a line a
// row; an empty line before every result set but the first); any other prints
// the number of rows it changed. The first failing statement stops the script,
// those before it staying done.
int runSql(Store& store, const QString& text)
{
    const QStringList statements = splitStatements(text);
    bool printed = false;
    for (int i = 0; i < statements.size(); ++i) {
        const QString& sql = statements.at(i);
        try {
            if (!store.returnsRows(sql)) {
                out() << store.exec(sql) << "\n";
                continue;
            }
            Query q(&store);
            q.setSql(sql);
            q.open();
            if (printed)
                out() << "\n";
            printRows(q);
            printed = true;
        } catch (const StoreError& e) {
            if (statements.size() == 1)
                throw;
            out().flush();
            throw StoreError(QStringLiteral("A(z) %1. utasítás nem futott le:\n%2\n%3")
                                 .arg(i + 1)
                                 .arg(sql.trimmed(), e.message()),
                             e.kind());
        }
    }
    return 0;
}

// Prints what the maintenance window would show.
class ConsoleReporter : public MaintenanceReporter
{
public:
    void setStatus(const QString& text) override { out() << text << "\n"; }
    void setProgressMax(int) override {}
    void stepProgress() override {}
    void showError(const QString& text) override
    {
        failed = true;
        out().flush();
        err() << QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")) << "\n";
        err().flush();
    }
    void showInfo(const QString& text) override { out() << text << "\n"; }
    bool failed = false;
};

// The sort field goes into the ORDER line: only a field name is taken.
bool validView(int type, const QString& sort)
{
    static const QRegularExpression fieldName(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return type >= 0 && type <= 9 && (sort.isEmpty() || fieldName.match(sort).hasMatch());
}

// Opens a view as the main window shows it: its query, the search text, the order.
void openView(Store& store, Query& q, int type, const QString& search, const QString& sort)
{
    if (type == 0)
        views::setUpSearchQuery(q);
    else
        views::setUpItemQuery(q);
    SearchIndex index(store);
    views::applySearch(q, type, search, &index);
    if (!sort.isEmpty() || type != 0)
        views::applySort(q, sort.isEmpty() ? QStringLiteral("sorszam") : sort);
    q.open();
}

// Writes a view to a file as the export windows do: HTML with the grid's columns at
// their default widths, delimited text and workbooks with every field of the query.
int exportView(Store& store, const QStringList& args)
{
    int type = -1;
    QString search, sort, html, csv, xlsx;
    DelimitedOptions opt;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--names"))
            opt.fieldNames = true;
        else if (a == QLatin1String("--no-header"))
            opt.noHeader = true;
        else if (!hasValue)
            return usage();
        else if (a == QLatin1String("--type"))
            type = args.at(++i).toInt();
        else if (a == QLatin1String("--search"))
            search = args.at(++i);
        else if (a == QLatin1String("--sort"))
            sort = args.at(++i);
        else if (a == QLatin1String("--html"))
            html = args.at(++i);
        else if (a == QLatin1String("--csv"))
            csv = args.at(++i);
        else if (a == QLatin1String("--xlsx"))
            xlsx = args.at(++i);
        else if (a == QLatin1String("--sep")) {
            const QString v = args.at(++i);
            if (v == QLatin1String("tab"))
                opt.separator = QLatin1Char('\t');
            else if (v.size() == 1 && QStringLiteral(";,|").contains(v))
                opt.separator = v.at(0);
            else
                return usage();
        } else if (a == QLatin1String("--qualifier")) {
            const QString v = args.at(++i);
            if (v == QLatin1String("none"))
                opt.qualifier.clear();
            else if (v == QLatin1String("\"") || v == QLatin1String("'"))
                opt.qualifier = v;
            else
                return usage();
        } else
            return usage();
    }
    if (!validView(type, sort) || int(!html.isEmpty()) + int(!csv.isEmpty()) + int(!xlsx.isEmpty()) != 1)
        return usage();
    Query q(&store);
    openView(store, q, type, search, sort);
    if (!html.isEmpty()) {
        // The grid at the main window's default size.
        const int gridWidth = 800;
        QList<HtmlColumn> cols;
        for (const views::GridColumn& c : views::gridColumns(type)) {
            const int fi = q.fieldIndex(c.field);
            if (fi < 0)
                continue;
            HtmlColumn col;
            col.field = fi;
            col.title = views::columnTitle(q, c);
            col.width = std::max(20, int(std::lround((gridWidth - (type == 0 ? 44 : 50)) * c.share)));
            col.align = FieldAlignment(q, fi);
            cols << col;
        }
        HtmlPageInfo info;
        info.title = type == 0 ? views::tabCaption(0) : views::htmlTitle(type);
        info.gridWidth = gridWidth;
        info.stamp = QDateTime::currentDateTime();
        Cp1250Lines page;
        BuildHtmlPage(q, cols, info, [&page](const QString& l) { page.add(l); }, {});
        WriteFileBytes(html, page.bytes(), true);
        out() << QDir::toNativeSeparators(html) << "\n";
        return 0;
    }
    if (!csv.isEmpty()) {
        WriteCp1250Lines(csv, DelimitedLines(q, {}, opt).build());
        out() << QDir::toNativeSeparators(csv) << " file kész.\n";
        return 0;
    }
    const QString path = WorkbookPath(xlsx);
    WriteWorkbook(q, {}, path);
    out() << QDir::toNativeSeparators(path) << "\n";
    return 0;
}

// Prints a view as its grid shows it: its columns in order under their titles.
int listView(Store& store, const QStringList& args)
{
    int type = -1;
    QString search, sort;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--type"))
            type = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--search"))
            search = args[i + 1];
        else if (args[i] == QLatin1String("--sort"))
            sort = args[i + 1];
        else
            return usage();
    }
    if (!validView(type, sort))
        return usage();
    Query q(&store);
    openView(store, q, type, search, sort);
    const QList<views::GridColumn> cols = views::gridColumns(type);
    QStringList header;
    QList<int> idx;
    for (const views::GridColumn& c : cols) {
        header << views::columnTitle(q, c);
        idx << q.fieldIndex(c.field);
    }
    out() << header.join(QLatin1Char('\t')) << "\n";
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int c : idx) {
            QString s = q.displayTextAt(r, c);
            s.replace(QLatin1Char('\t'), QLatin1Char(' '))
                .replace(QLatin1Char('\r'), QString())
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            cells << s;
        }
        out() << cells.join(QLatin1Char('\t')) << "\n";
    }
    return 0;
}

// A folder that is there but cannot be read looks empty from outside: say so instead
// of "no catalogue". Empty when the folder can be read.
QString unreadableFolderMessage(const QString& folder)
{
    const QFileInfo dir(folder);
    if (dir.isDir() && (!dir.isReadable() || !dir.isExecutable()))
        return QStringLiteral("Nincs olvasási jog az adatbázis mappához: %1")
            .arg(QDir::toNativeSeparators(folder));
    return QString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tov_Tekavo"));
    InitBasicServices();
    QStringList args = app.arguments().mid(1);
    QString folder;
    if (args.size() >= 2 && args.first() == QLatin1String("--db")) {
        folder = args.at(1);
        args = args.mid(2);
    } else {
        folder = IniFile(SettingsFile)
                     .readString(QStringLiteral("Database"), QStringLiteral("Path"), DefaultDatabaseFolder());
    }
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (const QString m = unreadableFolderMessage(folder); !m.isEmpty()) {
        err() << m << "\n";
        return 2;
    }
    try {
        if (command == QLatin1String("init")) {
            Store::createCatalogue(folder);
            out() << "Új katalógus: " << QDir::toNativeSeparators(QDir(folder).absolutePath()) << "\n";
            return 0;
        }
        if (command == QLatin1String("reindex") || command == QLatin1String("upgrade")) {
            if (Store::folderState(folder) != Store::FolderState::Catalogue) {
                err() << "Nem létező adatbázis mappa: " << QDir::toNativeSeparators(folder) << "\n";
                return 2;
            }
            Store store(QStringLiteral("Karbantartas"));
            store.open(folder);
            ConsoleReporter reporter;
            if (command == QLatin1String("reindex"))
                RebuildIndexes(store, reporter);
            else
                UpgradeDatabase(store, reporter);
            out().flush();
            return reporter.failed ? 1 : 0;
        }
        if (command == QLatin1String("list") || command == QLatin1String("export")) {
            if (Store::folderState(folder) != Store::FolderState::Catalogue) {
                err() << "A mappa nem tartalmaz katalógust: " << QDir::toNativeSeparators(folder) << "\n";
                return 2;
            }
            Store store;
            store.open(folder);
            return command == QLatin1String("list") ? listView(store, args) : exportView(store, args);
        }
        if (command == QLatin1String("sql")) {
            if (args.size() != 1)
                return usage();
            if (Store::folderState(folder) != Store::FolderState::Catalogue) {
                err() << "A mappa nem tartalmaz katalógust: " << QDir::toNativeSeparators(folder) << "\n";
                return 2;
            }
            Store store;
            store.open(folder);
            return runSql(store, args.first());
        }
    } catch (const StoreError& e) {
        err() << e.message() << "\n";
        return command == QLatin1String("init") ? 2 : 1;
    }
    return usage();
}
