// tekavo: command-line companion of the catalogue, for scripting and for
// checking a catalogue from outside, through the very store the programs use.
#include "base/basicservices.h"
#include "base/inifile.h"
#include "base/qttranslations.h"
#include "catalogue/core/backup.h"
#include "catalogue/core/viewlogic.h"
#include "catalogue/core/views.h"
#include "cli/commandline.h"
#include "cli/consolereporter.h"
#include "cli/copycmd.h"
#include "cli/importcmd.h"
#include "cli/itemcmd.h"
#include "cli/lookupcmd.h"
#include "cli/reportcmd.h"
#include "cli/servercmd.h"
#include "editors/core/isbnsource.h"
#include "export/core/delimited.h"
#include "export/core/htmlpage.h"
#include "export/core/textfile.h"
#include "export/core/workbook.h"
#include "itemextras/core/attachments.h"
#include "itemextras/core/contentlist.h"
#include "maint/core/maintenance.h"
#include "maint/core/paradoximport.h"
#include "online/core/online.h"
#include "store/dataset.h"
#include "store/dialect.h"
#include "store/outputguard.h"
#include "store/serveraddress.h"
#include "store/store.h"
#include "store/storeerror.h"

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
using namespace tekavo::cli;

namespace {

// Runs one tekavo command per start: main settles which catalogue is meant, checks the command's
// arguments, opens the catalogue where one is needed and hands over to a function whose result
// becomes the exit code. The functions here read their own options, throw WrongUse for a bad one
// before they touch the store's data, and print results on out() and troubles on err(). A
// StoreError from the shared part of main ends as a message and a failing exit code. Rows meant
// for other programs pass through cellText, which makes one line of any value and keeps tabs free
// to separate the columns.
QString cellText(const QVariant& v)
{
    // NULL and an empty text both come out as an empty cell, so the output does not tell them
    // apart.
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
        // Fifteen significant digits hide the rounding noise of binary fractions: the sum of 0.1
        // and 0.2 prints as 0.3, not as 0.30000000000000004.
        s = QString::number(v.toDouble(), 'g', 15);
        break;
    case QMetaType::QByteArray:
        s = QString::fromLatin1(v.toByteArray().toHex());
        break;
    default:
        s = v.toString();
    }
    // The backslash has to go first. Were a tab turned into \t before this, the backslash just
    // added would be doubled here and a reader could no longer tell a tab from a backslash
    // followed by a t.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return s;
}

void printRows(Query& q)
{
    // The query must be open already. Field names are written as they stand; only the cells are
    // escaped.
    QStringList header;
    for (const DatasetField& f : q.fields())
        header << f.name;
    out() << header.join(QLatin1Char('\t')) << "\n";
    const int cols = int(q.fields().size());
    // Each row is printed as it is handed over, so nothing here collects the whole result.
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
// those before it staying done. A transaction that the script begins it must end:
// one left open is rolled back, and that is an error.
int runSql(Store& store, const QString& text)
{
    const QStringList statements = splitStatements(text);
    // Noted before the first statement, because endUserSql is given it on both ways out to tell a
    // transaction the script began from one that was open before.
    const bool wasInTransaction = store.inTransaction();
    bool printed = false;
    for (int i = 0; i < statements.size(); ++i) {
        const QString& sql = statements.at(i);
        try {
            // A statement without rows prints its count and leaves printed alone, so an UPDATE
            // followed by a SELECT has no empty line between the count and the header.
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
            // The message goes to another stream, so what the earlier statements printed is pushed
            // out first and stays ahead of it.
            out().flush();
            QString message = statements.size() == 1
                                  ? e.message()
                                  : QStringLiteral("A(z) %1. utasítás nem futott le:\n%2\n%3")
                                        .arg(i + 1)
                                        .arg(sql.trimmed(), e.message());
            // The throw below leaves the function, so the open transaction must be ended here and
            // not by the check after the loop. The new exception keeps the kind of the caught one
            // and only widens its message.
            if (const QString rolledBack = store.endUserSql(wasInTransaction); !rolledBack.isEmpty())
                message += QLatin1Char('\n') + rolledBack;
            throw StoreError(message, e.kind());
        }
    }
    // Each statement succeeded, yet the work of a transaction left open is gone, hence the failing
    // exit code.
    if (const QString rolledBack = store.endUserSql(wasInTransaction); !rolledBack.isEmpty()) {
        out().flush();
        err() << rolledBack << "\n";
        return 1;
    }
    return 0;
}

// The view of --type and --sort; a wrong use when either is wrong. The sort field goes
// into the ORDER line: only a field name is taken.
void checkView(int type, const QString& sort)
{
    // Takes one name, or two joined by a dot: "cim" and "t.cim" match, while "cim desc", "a.b.c"
    // and "1cim" do not. Being static, the expression is built once.
    static const QRegularExpression fieldName(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    // The callers start type at -1, so this value stands for an option left out; a typed --type -1
    // gets the same message.
    if (type == -1)
        throw WrongUse{QStringLiteral("hiányzik a --type")};
    if (type < 0 || type > 9)
        throw WrongUse{QStringLiteral("a --type értéke 0 és 9 közötti szám lehet, nem: %1").arg(type)};
    // No --sort leaves the text empty, which passes unchecked.
    if (!sort.isEmpty() && !fieldName.match(sort).hasMatch())
        throw WrongUse{QStringLiteral("a --sort értéke egy mező neve lehet, nem: %1").arg(sort)};
}

// Writes a view to a file as the export windows do: HTML with the grid's columns at
// their default widths, delimited text and workbooks with every field of the query.
int exportView(Store& store, const QStringList& args)
{
    int type = -1;
    QString search, sort, html, csv, xlsx;
    DelimitedOptions opt;
    // The option readers move i on to the value they take; the loop itself steps over one word at
    // a time.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--names"))
            opt.fieldNames = true;
        else if (a == QLatin1String("--no-header"))
            opt.noHeader = true;
        else if (a == QLatin1String("--type"))
            type = intOption(args, i);
        else if (a == QLatin1String("--search"))
            search = optionValue(args, i);
        else if (a == QLatin1String("--sort"))
            sort = optionValue(args, i);
        else if (a == QLatin1String("--html"))
            html = optionValue(args, i);
        else if (a == QLatin1String("--csv"))
            csv = optionValue(args, i);
        else if (a == QLatin1String("--xlsx"))
            xlsx = optionValue(args, i);
        else if (a == QLatin1String("--sep")) {
            // The tab is given as a word because it is awkward to type in a shell. The length test
            // is needed since contains looks for a substring and would also accept ";," or an
            // empty text.
            const QString v = optionValue(args, i);
            if (v == QLatin1String("tab"))
                opt.separator = QLatin1Char('\t');
            else if (v.size() == 1 && QStringLiteral(";,|").contains(v))
                opt.separator = v.at(0);
            else
                throw WrongUse{QStringLiteral("a --sep értéke ';', tab, ',' vagy '|' lehet, nem: %1").arg(v)};
        } else if (a == QLatin1String("--qualifier")) {
            const QString v = optionValue(args, i);
            if (v == QLatin1String("none"))
                opt.qualifier.clear();
            else if (v == QLatin1String("\"") || v == QLatin1String("'"))
                opt.qualifier = v;
            else
                throw WrongUse{
                    QStringLiteral("a --qualifier értéke '\"', \"'\" vagy none lehet, nem: %1").arg(v)};
        } else
            unknownArgument(a);
    }
    // Checked after the whole line is read, so the options may come in any order.
    checkView(type, sort);
    // Each path that is not empty counts as 1. No output gives 0 and --csv with --html gives 2;
    // both are refused. An option given with an empty path counts as absent.
    if (int(!html.isEmpty()) + int(!csv.isEmpty()) + int(!xlsx.isEmpty()) != 1)
        throw WrongUse{QStringLiteral("a --html, --csv és --xlsx közül pontosan egy kell")};
    // Never over the catalogue's own files (the writers refuse them as well).
    CheckOutputPath(!html.isEmpty() ? html : !csv.isEmpty() ? csv : WorkbookPath(xlsx), store.folder());
    // The query is opened only after the arguments and the output path have passed, so a refused
    // command runs no select.
    Query q(&store);
    views::openShownView(q, type, search, sort);
    if (!html.isEmpty()) {
        // The grid at the main window's default size.
        const int gridWidth = 800;
        QList<HtmlColumn> cols;
        for (const views::GridColumn& c : views::gridColumns(type)) {
            const int fi = q.fieldIndex(c.field);
            // A grid column whose field the query does not have is left out of the page.
            if (fi < 0)
                continue;
            HtmlColumn col;
            col.field = fi;
            col.title = views::columnTitle(q, c);
            // The share is applied to the grid's width less a fixed part. With a share of 0.3,
            // type 0 gets 756 * 0.3 = 226.8, so 227, and another type 750 * 0.3 = 225. A share of
            // 0.02 would give 15 and is raised to 20.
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
        const qint64 missing = DelimitedLines(q, {}, opt).write(csv);
        out() << QDir::toNativeSeparators(csv) << " file kész." << MissingCharsNote(missing) << "\n";
        return 0;
    }
    // Built by the same call as in the path check above, so that the file checked is the file
    // written.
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
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--type"))
            type = intOption(args, i);
        else if (args[i] == QLatin1String("--search"))
            search = optionValue(args, i);
        else if (args[i] == QLatin1String("--sort"))
            sort = optionValue(args, i);
        else
            unknownArgument(args[i]);
    }
    checkView(type, sort);
    Query q(&store);
    views::openShownView(q, type, search, sort);
    const QList<views::GridColumn> cols = views::gridColumns(type);
    QStringList header;
    QList<int> idx;
    // header and idx grow together: entry n of both belongs to grid column n, and the rows below
    // are read through idx without looking the names up again.
    for (const views::GridColumn& c : cols) {
        header << views::columnTitle(q, c);
        idx << q.fieldIndex(c.field);
    }
    out() << header.join(QLatin1Char('\t')) << "\n";
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int c : idx) {
            QString s = q.displayTextAt(r, c);
            // Made for reading, so breaks are flattened and not escaped as cellText does. The
            // carriage return is dropped and the line feed becomes a space, so a Windows line end
            // leaves one space and not two.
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
    // Listing a folder takes the read right and reaching the files in it the execute right, so the
    // lack of either is reported. A path that is no folder gives an empty text and is left to the
    // opening of the catalogue.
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
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--type"))
            type = intOption(args, i);
        else if (args[i] == QLatin1String("--search"))
            search = optionValue(args, i);
        else if (args[i] == QLatin1String("--by"))
            by = intOption(args, i);
        else
            unknownArgument(args[i]);
    }
    if (type == -1)
        throw WrongUse{QStringLiteral("hiányzik a --type")};
    // Narrower than checkView: type 0, which list and export take, is refused here.
    if (type < 1 || type > 9)
        throw WrongUse{QStringLiteral("a --type értéke 1 és 9 közötti szám lehet, nem: %1").arg(type)};
    if (by < 0 || by > 1)
        throw WrongUse{QStringLiteral("a --by értéke 0 vagy 1 lehet, nem: %1").arg(by)};
    views::ViewQuery view(type);
    view.setSearch(search);
    // The lines are gathered from the select that the view builds with the search in it.
    const std::vector<contentlist::Line> lines = contentlist::gather(store, view.select(), {});
    out() << "Lista\tCím\taz\n";
    // sortedOrder gives positions in lines, and lines itself keeps the order in which it was
    // gathered.
    for (int i : contentlist::sortedOrder(lines, by)) {
        const contentlist::Line& l = lines[size_t(i)];
        // replace changes a string in place and the line is const, so a copy is edited.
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
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--item"))
            item = intOption(args, i);
        else if (args[i] == QLatin1String("--add"))
            add = optionValue(args, i);
        else if (args[i] == QLatin1String("--desc")) {
            desc = optionValue(args, i);
            hasDesc = true;
        } else if (args[i] == QLatin1String("--remove"))
            remove = optionValue(args, i);
        else
            unknownArgument(args[i]);
    }
    // item starts at 0, so a missing option, a zero and a negative key all end in this one
    // message.
    if (item <= 0)
        throw WrongUse{QStringLiteral("hiányzik a --item (a tétel kulcsa, pozitív szám)")};
    if (!add.isEmpty() && !remove.isEmpty())
        throw WrongUse{QStringLiteral("a --add és a --remove együtt nem adható meg")};
    // hasDesc is kept beside the text so that --desc with an empty value is noticed: without --add
    // it is still a wrong use, and with it the empty text is taken in place of the file name.
    if (hasDesc && add.isEmpty())
        throw WrongUse{QStringLiteral("a --desc csak a --add mellett adható meg")};
    Table tbl(&store);
    // Done ahead of all three actions: add works through this table and the listing reads its
    // rows, while remove goes through the store.
    attachments::openFor(tbl, item);
    if (!add.isEmpty()) {
        const QFileInfo fi(add);
        // Only an existing file can be attached. Removal makes no such test, so the entry of a
        // file that has since vanished can still be taken off.
        if (!fi.isFile()) {
            err() << "Nem található a fájl: " << QDir::toNativeSeparators(add) << "\n";
            return 1;
        }
        // Made absolute, so the entry does not depend on the folder the command was started in.
        const QString path = QDir::toNativeSeparators(fi.absoluteFilePath());
        if (attachments::add(tbl, item, path, hasDesc ? desc : fi.fileName(), QDate::currentDate()) ==
            attachments::AddResult::AlreadyAttached) {
            err() << "Ez a fájl már csatolva van ehhez a tételhez: " << path << "\n";
            return 1;
        }
        return 0;
    }
    if (!remove.isEmpty()) {
        // The text is passed on as typed: unlike in add, a relative path is not made absolute.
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
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--to"))
            target = optionValue(args, i);
        else
            unknownArgument(args[i]);
    }
    // The archive's folder is made by the backup, once the catalogue was found.
    if (target.isEmpty())
        target = ProposedArchiveName(QDate::currentDate());
    // BackupError is dealt with here, since main has handlers only for WrongUse and StoreError.
    try {
        const BackupResult r = WriteBackupArchive(folder, target);
        out() << "Mentés kész: " << QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()) << " ("
              << r.files << " fájl, " << r.bytes << " bájt)\n";
        // Files left out are named on standard error but the exit code stays 0, so a scheduled job
        // has to watch that stream to learn of them.
        for (const QString& left : r.leftOut)
            err() << "Kimaradt a mentésből (nem közönséges fájl): " << left << "\n";
        return 0;
    } catch (const BackupError& e) {
        err() << "Hiba az archiválás közben\n" << e.message() << "\n";
        return 1;
    }
}

// The programs list of the maker's web site: refreshed on request, then listed
// (number, name, free, category, home page, download address, short description).
int programsList(Store& store, const QStringList& args)
{
    bool refresh = false;
    QString search;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--refresh"))
            refresh = true;
        else if (args[i] == QLatin1String("--search"))
            search = optionValue(args, i);
        else
            unknownArgument(args[i]);
    }
    // Comes first because both the refresh and the listing work on this table.
    EnsureProgramsTable(store);
    if (refresh) {
        QString error;
        // A failed refresh ends the command without the listing, so that old rows are not taken
        // for fresh ones.
        if (!RefreshPrograms(store, error)) {
            err() << "Nem sikerült a programok listájának frissítése:\n" << error << "\n";
            return 1;
        }
    }
    // Ordered by the programs' name field; an empty search is passed on when --search is absent.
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
    if (args.isEmpty())
        throw WrongUse{QStringLiteral("hiányzik az ISBN")};
    if (args.size() > 1)
        unknownArgument(args.at(1));
    // Two different failures: an empty optional means that no answer came, so trying later may
    // help, while an answer with found unset means that the source replied without a match.
    const std::optional<IsbnAnswer> answer = LookupIsbn(args.first());
    if (!answer) {
        err() << "Nem érkezett válasz a könyvadatbázistól.\n";
        return 2;
    }
    if (!answer->found) {
        // No match is a result and goes to standard output, unlike the missing answer above.
        out() << "Nincs találat.\n";
        out().flush();
        return 1;
    }
    // cellText escapes line breaks, so a value with several lines still takes one column=value
    // line.
    ForEachIsbnValue(*answer, [](const QString& column, const QVariant& value) {
        out() << column << '=' << cellText(value) << "\n";
    });
    out().flush();
    return 0;
}

// Brings a catalogue kept as Paradox tables into a new catalogue, upgraded before it
// takes the catalogue's name.
int importParadox(const QString& folder, QStringList args)
{
    // Without --from the Paradox tables are looked for in the very folder that gets the new
    // catalogue.
    QString from = folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--from"))
            from = optionValue(args, i);
        else
            unknownArgument(args[i]);
    }
    // Tested before anything is opened for the import, so an existing catalogue is not imported
    // over.
    if (Store::folderState(folder) == Store::FolderState::Catalogue) {
        err() << "A mappában már van katalógus: " << QDir::toNativeSeparators(folder) << "\n";
        // One of an older shape (an import of an older version) needs the upgrade, not another import.
        try {
            // Opened just to add the hint about upgrading. A StoreError is swallowed, because the
            // refusal has been printed by then and the exit code is 1 either way.
            Store store(QStringLiteral("Karbantartas"));
            store.open(folder);
            if (NeedsUpgrade(store))
                err() << "A katalógus régebbi szerkezetű: a verzióváltást a „tekavo upgrade” parancs végzi "
                         "el.\n";
        } catch (const StoreError&) {
        }
        return 1;
    }
    ConsoleReporter reporter(out(), err(), folder);
    Store store(QStringLiteral("Karbantartas"));
    OpenCatalogueFolder(store, folder, reporter, ImportCommandOpening(from));
    out().flush();
    // The result is read from the reporter and not from the return value of the opening, since the
    // import runs within that call.
    return reporter.failed ? 1 : 0;
}

} // namespace

// The order of the steps matters: the application object first, then the folder and the command,
// then the checks that need no catalogue, then isbn and copy, which do without the folder, and
// only after these the folder or server address itself. A mistake in the arguments is thus
// reported even when the catalogue cannot be reached.
int main(int argc, char** argv)
{
    // Reports lay text out with fonts: they need the GUI application, without a screen.
    const int commandAt = argc >= 3 && qstrcmp(argv[1], "--db") == 0 ? 3 : 1;
    // Read from the raw argv, because the kind of application must be chosen before there is one
    // to give the arguments. In "tekavo --db X report" the command is argv[3], in "tekavo report"
    // argv[1].
    const bool report = commandAt < argc && qstrcmp(argv[commandAt], "report") == 0;
    // Must be set before the QGuiApplication is built, as its constructor picks the platform. A
    // value already in the environment is kept.
    if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Held until main returns, since Qt's services need the application object all the while.
    std::unique_ptr<QCoreApplication> application(report ? new QGuiApplication(argc, argv)
                                                         : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("Tov_Tekavo"));
    InitBasicServices();
    LoadQtTranslations(); // Qt's own messages (network, files) in Hungarian, like ours
    QStringList args = app.arguments().mid(1);
    QString folder;
    if (!args.isEmpty() && args.first() == QLatin1String("--db")) {
        if (args.size() < 2) {
            err() << "tekavo: hiányzik a --db mappája vagy kiszolgáló címe. A parancsok listája: tekavo "
                     "--help\n";
            return 64;
        }
        folder = args.at(1);
        args = args.mid(2);
    } else {
        // Without --db the folder comes from the settings file, and from the built-in default when
        // the setting is missing.
        folder = IniFile(SettingsFile)
                     .readString(QStringLiteral("Database"), QStringLiteral("Path"), DefaultDatabaseFolder());
    }
    if (args.isEmpty()) {
        err() << "tekavo: hiányzik a parancs. A parancsok listája: tekavo --help\n";
        return 64;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help"))
        return help();
    const CommandUsage* usage = findCommand(command);
    if (!usage) {
        err() << "tekavo: ismeretlen parancs: " << command << ". A parancsok listája: tekavo --help\n";
        return 64;
    }
    // Help is recognised only as the first word after the command; further on, the same word is
    // left to the command's own reading of its arguments.
    if (!args.isEmpty() && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")))
        return commandHelp(*usage);
    // Comes before any command runs. The sql branch below takes args.first() without a test of its
    // own and so depends on a missing statement being refused here.
    if (const QString mistake = checkArguments(*usage, args); !mistake.isEmpty())
        return wrongUse(command, mistake);
    // Declared at this level because the lambdas further down capture it by reference. Parsing
    // here means that a wrong use is named before a catalogue is opened.
    LookupArgs lookupArgs;
    if (command == QLatin1String("lookup"))
        if (const QString mistake = ParseLookupArgs(args, lookupArgs); !mistake.isEmpty())
            return wrongUse(command, mistake);
    ItemArgs itemArgs;
    // Three command words share one parser and one runner; the word itself is passed to the
    // parser, as "lend" and "return" carry no separate verb.
    const bool itemCommand = command == QLatin1String("item") || command == QLatin1String("lend") ||
                             command == QLatin1String("return");
    if (itemCommand)
        if (const QString mistake = ParseItemArgs(command, args, itemArgs); !mistake.isEmpty())
            return wrongUse(command, mistake);
    // Has its own handlers because it runs ahead of the shared try block below.
    if (command == QLatin1String("isbn")) // needs no catalogue
        try {
            return isbnLookup(args);
        } catch (const WrongUse& w) {
            return wrongUse(command, w.mistake);
        } catch (const StoreError& e) {
            out().flush();
            err() << e.message() << "\n";
            return 1;
        }
    if (command == QLatin1String("copy")) // names its own source and target
        try {
            return CopyCommand(args, out(), err());
        } catch (const WrongUse& w) {
            return wrongUse(command, w.mistake);
        }
    // A catalogue on a server: backed up and maintained in the server's own way, made only by
    // `tekavo copy`; every other command works on it through the store as on a folder.
    if (isServerAddress(folder)) {
        QString mistake;
        // The text has the form of a server address but cannot be read as one, which counts as a
        // wrong use of the command.
        if (!parseServerAddress(folder, &mistake))
            return wrongUse(command, mistake);
        // Commands with a server version of their own end here. Those that make sense only on a
        // folder are refused next, and the rest go on below with the address in folder.
        if (AcceptsServerAddress(command))
            try {
                return ServerCommand(command, folder, args, out(), err());
            } catch (const WrongUse& w) {
                return wrongUse(command, w.mistake);
            }
        if (const QString refusal = FolderOnlyCommandRefusal(command); !refusal.isEmpty()) {
            err() << refusal << "\n";
            return 2;
        }
    } else if (const QString m = unreadableFolderMessage(folder); !m.isEmpty()) {
        err() << m << "\n";
        return 2;
    }
    // The commands that read or change a catalogue: exit 2 when the folder holds none.
    const auto withCatalogue = [&](const std::function<int(Store&)>& run) {
        // The store lives for this one call and is gone before the exit code reaches main's
        // caller. run is called only if the opening succeeded; otherwise the reporter holds the
        // exit code to return.
        Store store;
        ConsoleReporter opening(out(), err(), folder);
        return OpenCatalogueFolder(store, folder, opening, ReadingCommandOpening()) ? run(store)
                                                                                    : opening.exitCode;
    };
    try {
        // Goes without withCatalogue, as there is no catalogue to open yet.
        if (command == QLatin1String("init")) {
            Store::createCatalogue(folder);
            out() << "Új katalógus: " << QDir::toNativeSeparators(QDir(folder).absolutePath()) << "\n";
            return 0;
        }
        if (command == QLatin1String("reindex") || command == QLatin1String("upgrade")) {
            // Refused, untouched, while a catalogue program has the folder open.
            ConsoleReporter reporter(out(), err(), folder, QStringLiteral("Nem létező adatbázis mappa: "));
            Store store(QStringLiteral("Karbantartas"));
            // A refused opening returns the reporter's own exit code; trouble during the work
            // itself shows in reporter.failed and gives 1.
            if (!OpenCatalogueFolder(store, folder, reporter, MaintenanceCommandOpening()))
                return reporter.exitCode;
            if (command == QLatin1String("reindex"))
                RebuildIndexes(store, reporter);
            else
                UpgradeDatabase(store, reporter);
            out().flush();
            return reporter.failed ? 1 : 0;
        }
        // This and backup get the folder and not an open store: the import has to create the
        // catalogue, and the archive is written from the folder.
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
            return withCatalogue(
                [&](Store& store) { return LookupCommand(store, lookupArgs, out(), err()); });
        if (itemCommand)
            return withCatalogue([&](Store& store) { return ItemCommand(store, itemArgs, out(), err()); });
        if (command == QLatin1String("report"))
            return withCatalogue([&](Store& store) {
                // A wrong use has been named on standard error; the usage follows it.
                const int rc = ReportCommand(store, args, out(), err());
                // Only the code for a wrong use brings the usage lines; other failures pass
                // through with just their own message. usage cannot be null here, as an unknown
                // command has returned long before.
                if (rc == 64)
                    err() << "Használat:\n" << usageLines(*usage);
                return rc;
            });
        if (command == QLatin1String("import") || command == QLatin1String("import-isbn"))
            return withCatalogue([&](Store& store) {
                // Both commands follow the same rule for code 64, so they share this branch.
                const int rc = command == QLatin1String("import")
                                   ? ImportCommand(store, args, out(), err())
                                   : ImportIsbnCommand(store, args, out(), err());
                if (rc == 64)
                    err() << "Használat:\n" << usageLines(*usage);
                return rc;
            });
        if (command == QLatin1String("export"))
            return withCatalogue([&](Store& store) { return exportView(store, args); });
        // The whole script is a single argument, so in a shell it has to be quoted.
        if (command == QLatin1String("sql"))
            return withCatalogue([&](Store& store) { return runSql(store, args.first()); });
    } catch (const WrongUse& w) {
        // Catches what the option checks of list, export, lista and the others throw after the
        // catalogue was opened.
        return wrongUse(command, w.mistake);
    } catch (const StoreError& e) {
        // A failed statement of runSql arrives here too, with its number and text already in the
        // message. For init the exit code is 2, for the other commands 1.
        err() << e.message() << "\n";
        return command == QLatin1String("init") ? 2 : 1;
    }
    // Reached by a command that findCommand knows but no branch above runs.
    return wrongUse(command, QStringLiteral("a parancs nem futtatható"));
}
