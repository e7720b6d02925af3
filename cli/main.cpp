// tekavo: command-line companion of the catalogue, for scripting and for
// checking a catalogue from outside, through the very store the programs use.
#include "attachments.h"
#include "backup.h"
#include "basicservices.h"
#include "contentlist.h"
#include "dataset.h"
#include "delimited.h"
#include "dialect.h"
#include "htmlpage.h"
#include "inifile.h"
#include "isbnsource.h"
#include "lookupcmd.h"
#include "maintenance.h"
#include "online.h"
#include "paradoximport.h"
#include "qttranslations.h"
#include "reportcmd.h"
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
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <functional>

#include <cmath>
#include <cstdio>
#include <memory>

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
             "  tekavo [--db MAPPA] lookup list TÁBLA [--scope N] [--search \"SZÖVEG\"]\n"
             "                                        egy törzsadat tábla sorai név szerint (kulcs, név)\n"
             "  tekavo [--db MAPPA] lookup add TÁBLA \"NÉV\" [--scope N]      új sor, kiírja a kulcsát\n"
             "  tekavo [--db MAPPA] lookup rename TÁBLA KULCS \"NÉV\" [--was \"RÉGI\"]\n"
             "  tekavo [--db MAPPA] lookup delete TÁBLA KULCS [--was \"NÉV\"]\n"
             "  tekavo [--db MAPPA] lista --type T [--search \"SZÖVEG\"] [--by 0|1]\n"
             "                                        a nézet tételeinek listasorai, sorba rendezve\n"
             "                                        (0: a sor, 1: a cím szerint)\n"
             "  tekavo [--db MAPPA] megj --item AZ [--add FÁJL [--desc LEÍRÁS] | --remove FÁJL]\n"
             "                                        egy tétel csatolt dokumentumai\n"
             "  tekavo [--db MAPPA] report NÉV [--type T] [--search \"SZÖVEG\"] [--sort MEZŐ] [--az KULCS]\n"
             "         [--group CSOPORT [--key K]] [--from ÉÉÉÉ-HH-NN --to ÉÉÉÉ-HH-NN] --pdf FÁJL.pdf\n"
             "                                        nyomtatás PDF fájlba; NÉV: detailed, sheet, grouped,\n"
             "                                        acquisitions, lent, statistics, grid\n"
             "  tekavo [--db MAPPA] programs [--refresh] [--search \"SZÖVEG\"]\n"
             "                                        Quvadi további programjai (--refresh: a lista\n"
             "                                        letöltése a honlapról)\n"
             "  tekavo [--db MAPPA] isbn ISBN        egy könyv adatai ISBN alapján a beállított forrásból,\n"
             "                                        ahogy a könyv szerkesztője kitöltené (oszlop=érték)\n"
             "  tekavo [--db MAPPA] reindex           indexek újraépítése\n"
             "  tekavo [--db MAPPA] upgrade           verzióváltás (régebbi adatbázis frissítése)\n"
             "  tekavo [--db MAPPA] import-paradox [--from MAPPA]\n"
             "                                        Paradox táblákban tárolt katalógus átvétele új\n"
             "                                        katalógusba (alapértelmezés: a --db mappából)\n"
             "  tekavo [--db MAPPA] backup [--to FÁJL]\n"
             "                                        az adatbázis mappa mentése zip archívumba\n"
             "                                        (alapértelmezés: Archiv/ééééhhnn.zip)\n"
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
    q.forEachRow([&](const Dataset::Row& row) {
        QStringList cells;
        for (int c = 0; c < cols; ++c)
            cells << cellText(row.value(c));
        out() << cells.join(QLatin1Char('\t')) << "\n";
        return true;
    });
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
    views::openShownView(q, type, search, sort);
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
        WriteHtmlPage(q, cols, info, html);
        out() << QDir::toNativeSeparators(html) << "\n";
        return 0;
    }
    if (!csv.isEmpty()) {
        DelimitedLines(q, {}, opt).write(csv);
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
    views::openShownView(q, type, search, sort);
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

// The content list of an item view: its items' list lines, sorted as the window sorts them.
int contentList(Store& store, const QStringList& args)
{
    int type = -1, by = 0;
    QString search;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--type"))
            type = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--search"))
            search = args[i + 1];
        else if (args[i] == QLatin1String("--by"))
            by = args[i + 1].toInt();
        else
            return usage();
    }
    if (args.size() % 2 != 0 || type < 1 || type > 9 || by < 0 || by > 1)
        return usage();
    Query q(&store);
    views::setUpItemQuery(q);
    views::applySearch(q, type, search, nullptr);
    views::applySort(q, QStringLiteral("sorszam"));
    const std::vector<contentlist::Line> lines = contentlist::gather(store, q.sql(), q.params());
    out() << "Lista\tCím\taz\n";
    for (int i : contentlist::sortedOrder(lines, by)) {
        const contentlist::Line& l = lines[size_t(i)];
        out() << QString(l.line).replace(QLatin1Char('\t'), QLatin1Char(' ')) << '\t'
              << QString(l.title).replace(QLatin1Char('\t'), QLatin1Char(' ')) << '\t' << l.az << '\n';
    }
    return 0;
}

// An item's attached documents: listed, one attached or one entry removed (never the file).
int attachedDocuments(Store& store, const QStringList& args)
{
    int item = 0;
    QString add, remove, desc;
    bool hasDesc = false;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--item"))
            item = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--add"))
            add = args[i + 1];
        else if (args[i] == QLatin1String("--desc")) {
            desc = args[i + 1];
            hasDesc = true;
        } else if (args[i] == QLatin1String("--remove"))
            remove = args[i + 1];
        else
            return usage();
    }
    if (args.size() % 2 != 0 || item <= 0 || (!add.isEmpty() && !remove.isEmpty()) ||
        (hasDesc && add.isEmpty()))
        return usage();
    Table tbl(&store);
    attachments::openFor(tbl, item);
    if (!add.isEmpty()) {
        const QFileInfo fi(add);
        if (!fi.isFile()) {
            err() << "Nem található a fájl: " << QDir::toNativeSeparators(add) << "\n";
            return 1;
        }
        const QString path = QDir::toNativeSeparators(fi.absoluteFilePath());
        if (attachments::add(tbl, item, path, hasDesc ? desc : fi.fileName(), QDate::currentDate()) ==
            attachments::AddResult::AlreadyAttached) {
            err() << "Ez a fájl már csatolva van ehhez a tételhez: " << path << "\n";
            return 1;
        }
        return 0;
    }
    if (!remove.isEmpty()) {
        if (!attachments::remove(store, item, remove)) {
            err() << "Nincs ilyen csatolt dokumentum: " << remove << "\n";
            return 1;
        }
        return 0;
    }
    out() << "doknev\tdoknev_rovid\tdatum\n";
    for (int r = 0; r < tbl.recordCount(); ++r)
        out() << cellText(tbl.valueAt(r, tbl.fieldIndex(QStringLiteral("doknev")))) << '\t'
              << cellText(tbl.valueAt(r, tbl.fieldIndex(QStringLiteral("doknev_rovid")))) << '\t'
              << cellText(tbl.valueAt(r, tbl.fieldIndex(QStringLiteral("datum")))) << '\n';
    return 0;
}

// The same archive as the main window's backup command, for scheduled backups.
int backupFolder(const QString& folder, const QStringList& args)
{
    QString target;
    if (args.size() == 2 && args.first() == QLatin1String("--to"))
        target = args.at(1);
    else if (!args.isEmpty())
        return usage();
    if (target.isEmpty()) {
        if (!QDir().mkpath(BackupFolder())) {
            err() << "A mentési mappa nem hozható létre: " << QDir::toNativeSeparators(BackupFolder())
                  << "\n";
            return 1;
        }
        target = ProposedArchiveName(QDate::currentDate());
    }
    try {
        const BackupResult r = WriteBackupArchive(folder, target);
        out() << "Mentés kész: " << QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()) << " ("
              << r.files << " fájl, " << r.bytes << " bájt)\n";
        return 0;
    } catch (const BackupError& e) {
        err() << "Hiba az archiválás közben\n" << e.message() << "\n";
        return 1;
    }
}

// The programs list of the maker's web site: refreshed on request, then listed
// (number, name, free, category, home page, download address, short description).
int programsList(Store& store, QStringList args)
{
    bool refresh = false;
    QString search;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--refresh"))
            refresh = true;
        else if (a == QLatin1String("--search") && !args.isEmpty())
            search = args.takeFirst();
        else
            return usage();
    }
    EnsureProgramsTable(store);
    if (refresh) {
        QString error;
        if (!RefreshPrograms(store, error)) {
            err() << "Nem sikerült a programok listájának frissítése:\n" << error << "\n";
            return 1;
        }
    }
    for (const ProgramRow& r : LoadPrograms(store, search, QStringLiteral("programok_nev")))
        out() << r.number << '\t' << r.name << '\t' << ProgramFreeText(r.free) << '\t' << r.category << '\t'
              << r.link << '\t' << r.downloadLink << '\t' << ProgramShort(r.description) << "\n";
    out().flush();
    return 0;
}

// The book data of an ISBN from the configured source, one column=value line each, as the
// book editor fills them in. Exit 0 found, 1 not found, 2 no answer.
int isbnLookup(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    const std::optional<IsbnAnswer> answer = LookupIsbn(args.first());
    if (!answer) {
        err() << "Nem érkezett válasz a könyvadatbázistól.\n";
        return 2;
    }
    if (!answer->found) {
        out() << "Nincs találat.\n";
        out().flush();
        return 1;
    }
    ForEachIsbnValue(*answer, [](const QString& column, const QVariant& value) {
        out() << column << '=' << cellText(value) << "\n";
    });
    out().flush();
    return 0;
}

// Brings a catalogue kept as Paradox tables into a new catalogue, then upgrades it.
int importParadox(const QString& folder, QStringList args)
{
    QString from = folder;
    if (args.size() == 2 && args.first() == QLatin1String("--from"))
        from = args.at(1);
    else if (!args.isEmpty())
        return usage();
    if (Store::folderState(folder) == Store::FolderState::Catalogue) {
        err() << "A mappában már van katalógus: " << QDir::toNativeSeparators(folder) << "\n";
        return 1;
    }
    const QList<ParadoxTableResult> results = importParadoxCatalogue(from, folder);
    for (const ParadoxTableResult& r : results)
        out() << r.table << ": " << r.rowsRead << " sor olvasva, " << r.rowsWritten << " sor írva\n";
    out().flush();
    Store store(QStringLiteral("Karbantartas"));
    store.open(folder);
    ConsoleReporter reporter;
    UpgradeDatabase(store, reporter);
    out().flush();
    return reporter.failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Reports lay text out with fonts: they need the GUI application, without a screen.
    const int commandAt = argc >= 3 && qstrcmp(argv[1], "--db") == 0 ? 3 : 1;
    const bool report = commandAt < argc && qstrcmp(argv[commandAt], "report") == 0;
    if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application(report ? new QGuiApplication(argc, argv)
                                                         : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("Tov_Tekavo"));
    InitBasicServices();
    LoadQtTranslations(); // Qt's own messages (network, files) in Hungarian, like ours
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
    if (command == QLatin1String("isbn")) // needs no catalogue
        try {
            return isbnLookup(args);
        } catch (const StoreError& e) {
            out().flush();
            err() << e.message() << "\n";
            return 1;
        }
    if (const QString m = unreadableFolderMessage(folder); !m.isEmpty()) {
        err() << m << "\n";
        return 2;
    }
    // The commands that read or change a catalogue: exit 2 when the folder holds none.
    const auto withCatalogue = [&](const std::function<int(Store&)>& run) {
        if (Store::folderState(folder) != Store::FolderState::Catalogue) {
            err() << "A mappa nem tartalmaz katalógust: " << QDir::toNativeSeparators(folder) << "\n";
            return 2;
        }
        Store store;
        store.open(folder);
        return run(store);
    };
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
            // Refused, untouched, while a catalogue program has the folder open.
            const QString inUse = CatalogueInUseMessage(folder);
            if (!inUse.isEmpty()) {
                err() << inUse << "\n";
                return 1;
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
        if (command == QLatin1String("import-paradox"))
            return importParadox(folder, args);
        if (command == QLatin1String("backup"))
            return backupFolder(folder, args);
        if (command == QLatin1String("megj"))
            return withCatalogue([&](Store& store) { return attachedDocuments(store, args); });
        if (command == QLatin1String("programs"))
            return withCatalogue([&](Store& store) { return programsList(store, args); });
        if (command == QLatin1String("lista"))
            return withCatalogue([&](Store& store) { return contentList(store, args); });
        if (command == QLatin1String("list"))
            return withCatalogue([&](Store& store) { return listView(store, args); });
        if (command == QLatin1String("lookup"))
            return withCatalogue([&](Store& store) {
                const int rc = LookupCommand(store, args, out(), err());
                return rc == 64 ? usage() : rc;
            });
        if (command == QLatin1String("report"))
            return withCatalogue([&](Store& store) {
                const int rc = ReportCommand(store, args, out(), err());
                return rc == 64 ? usage() : rc;
            });
        if (command == QLatin1String("export"))
            return withCatalogue([&](Store& store) { return exportView(store, args); });
        if (command == QLatin1String("sql")) {
            if (args.size() != 1)
                return usage();
            return withCatalogue([&](Store& store) { return runSql(store, args.first()); });
        }
    } catch (const StoreError& e) {
        err() << e.message() << "\n";
        return command == QLatin1String("init") ? 2 : 1;
    }
    return usage();
}
