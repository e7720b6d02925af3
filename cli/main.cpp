// tekavo: command-line companion of the catalogue, for scripting and for
// checking a catalogue from outside, through the very store the programs use.
#include "basicservices.h"
#include "dataset.h"
#include "dialect.h"
#include "inifile.h"
#include "maintenance.h"
#include "searchindex.h"
#include "store.h"
#include "storeerror.h"
#include "viewlogic.h"
#include "views.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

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
    // The sort field goes into the ORDER line: only a field name is taken.
    static const QRegularExpression fieldName(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (type < 0 || type > 9 || (!sort.isEmpty() && !fieldName.match(sort).hasMatch()))
        return usage();
    Query q(&store);
    if (type == 0)
        views::setUpSearchQuery(q);
    else
        views::setUpItemQuery(q);
    SearchIndex index(store);
    views::applySearch(q, type, search, &index);
    if (!sort.isEmpty() || type != 0)
        views::applySort(q, sort.isEmpty() ? QStringLiteral("sorszam") : sort);
    q.open();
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
        if (command == QLatin1String("list")) {
            if (Store::folderState(folder) != Store::FolderState::Catalogue) {
                err() << "A mappa nem tartalmaz katalógust: " << QDir::toNativeSeparators(folder) << "\n";
                return 2;
            }
            Store store;
            store.open(folder);
            return listView(store, args);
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
