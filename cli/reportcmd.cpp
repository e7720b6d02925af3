/*
 * Turns one command line into one printed list saved as a PDF file. The arguments are first read
 * into an options record, then come the checks that need no data: the form of the sort field, the
 * type for the lists that need one, and the output path. After that the list name picks a branch,
 * which opens its query, wraps it in a row source and hands this with a matching layout to a
 * shared write step. Exit code 0 means the file was written, 64 a wrong use, and 1 another refusal
 * or a failed write.
 */
#include "cli/reportcmd.h"

#include "catalogue/core/viewlogic.h"
#include "catalogue/core/views.h"
#include "reports/engine/reportpainter.h"
#include "reports/engine/rowsource.h"
#include "reports/layouts/detailedlists.h"
#include "reports/layouts/gridprint.h"
#include "reports/layouts/groupedlists.h"
#include "reports/layouts/periodreports.h"
#include "store/dataset.h"
#include "store/outputguard.h"
#include "store/store.h"

#include "reports/engine/reportpainter.h"
#include "reports/engine/rowsource.h"
#include "reports/layouts/detailedlists.h"
#include "reports/layouts/gridprint.h"
#include "reports/layouts/groupedlists.h"
#include "reports/layouts/periodreports.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

namespace tekavo {

namespace {

// The defaults stand for options not given: -1 for a number, an empty string, an invalid date. A
// typed --type -1 therefore counts as missing.
struct Options
{
    QString name, search, sort, group, pdf;
    int type = -1;
    int az = -1;
    int key = -1;
    QDate from, to;
};

// A wrong use, named in one line on standard error.
int wrongUse(QTextStream& err, const QString& mistake)
{
    err << "tekavo report: " << mistake << "\n";
    return 64;
}

bool parse(QStringList args, Options& o, QTextStream& err)
{
    if (args.isEmpty()) {
        wrongUse(err, QStringLiteral("hiányzik a lista neve"));
        return false;
    }
    o.name = args.takeFirst();
    // Options come in pairs of name and value, so the loop takes two at a time and leaves a lone
    // last argument for the check after it. A repeated option overwrites the earlier value.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString& k = args[i];
        const QString& v = args[i + 1];
        bool ok = true;
        if (k == QLatin1String("--type"))
            o.type = v.toInt(&ok);
        else if (k == QLatin1String("--search"))
            o.search = v;
        else if (k == QLatin1String("--sort"))
            o.sort = v;
        else if (k == QLatin1String("--az"))
            o.az = v.toInt(&ok);
        else if (k == QLatin1String("--group"))
            o.group = v;
        else if (k == QLatin1String("--key"))
            o.key = v.toInt(&ok);
        else if (k == QLatin1String("--from") || k == QLatin1String("--to")) {
            const QDate d = QDate::fromString(v, Qt::ISODate);
            if (!d.isValid()) {
                wrongUse(err, QStringLiteral("hibás dátum: %1 (ÉÉÉÉ-HH-NN)").arg(v));
                return false;
            }
            (k == QLatin1String("--from") ? o.from : o.to) = d;
        } else if (k == QLatin1String("--pdf"))
            o.pdf = v;
        else {
            wrongUse(err, QStringLiteral("ismeretlen argumentum: %1").arg(k));
            return false;
        }
        // ok starts true for each pair and only the toInt calls can clear it, so this one test
        // covers --type, --az and --key.
        if (!ok) {
            wrongUse(err, QStringLiteral("a(z) %1 értéke nem szám: %2").arg(k, v));
            return false;
        }
    }
    // An odd count means one argument has no partner. After the name grid, --type 3 --pdf makes
    // three arguments; the last starts with a dash, so the message says that the value of --pdf is
    // missing.
    if (args.size() % 2 != 0) {
        wrongUse(err, args.size() == 1 || !args.last().startsWith(QLatin1Char('-'))
                          ? QStringLiteral("ismeretlen argumentum: %1").arg(args.last())
                          : QStringLiteral("hiányzik a(z) %1 értéke").arg(args.last()));
        return false;
    }
    if (o.pdf.isEmpty()) {
        wrongUse(err, QStringLiteral("hiányzik a --pdf"));
        return false;
    }
    return true;
}

// "Sorrend: " and the title of the sort column, as the status bar shows it.
QString sortText(const Query& q, int type, const QString& sort)
{
    const QString f = sort.isEmpty() ? QStringLiteral("sorszam") : sort;
    QString caption;
    for (const views::GridColumn& c : views::gridColumns(type))
        if (c.field == f)
            caption = views::columnTitle(q, c);
    // The sort field need not be a column of the grid. Then the query's own label for it serves,
    // or the bare field name if the query has no such field.
    if (caption.isEmpty()) {
        const int i = q.fieldIndex(f);
        caption = i >= 0 ? q.fields().at(i).displayLabel() : f;
    }
    return QStringLiteral("Sorrend: ") + caption + (type == 5 ? QStringLiteral(">") : QString());
}

// The grid of a view at its default column widths in a window 1000 pixels wide.
QList<reports::GridPrintColumn> defaultGrid(const Query& q, int type, int& gridWidth)
{
    constexpr int WindowWidth = 1000;
    gridWidth = WindowWidth - 16;
    const int margin = type == 0 ? 44 : 50;
    // Type 0 shares out the grid's width less its margin, 984 - 44 = 940 pixels; the other types
    // share out 1000 - 50 = 950. The caller gets 984 as gridWidth in both cases.
    const int w = type == 0 ? gridWidth : WindowWidth;
    QList<reports::GridPrintColumn> out;
    for (const views::GridColumn& c : views::gridColumns(type)) {
        reports::GridPrintColumn g;
        g.field = c.field;
        g.title = views::columnTitle(q, c);
        // A share of 0.1 gives 94 pixels for type 0 and 95 for the others. A share of 0.01 would
        // give about 10 and is raised to 20.
        g.width = std::max(20, int(std::lround((w - margin) * c.share)));
        out << g;
    }
    return out;
}

bool write(const reports::ReportLayout& layout, const reports::RowSource& rows, const QString& pdf,
           QTextStream& out, QTextStream& err)
{
    // A failed write comes back as false, which the callers turn into exit code 1; the path and
    // the row count are printed only after success.
    if (!reports::writeReportPdf(layout, rows, pdf)) {
        err << "A fájl nem írható: " << QDir::toNativeSeparators(pdf) << "\n";
        return false;
    }
    out << QDir::toNativeSeparators(pdf) << ": " << rows.rowCount() << " sor\n";
    return true;
}

} // namespace

int ReportCommand(Store& store, QStringList args, QTextStream& out, QTextStream& err)
{
    Options o;
    if (!parse(args, o, err))
        return 64;
    static const QRegularExpression fieldName(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    // One identifier, or two joined by a dot, may pass; a value with a space, a comma or a second
    // dot is refused before it reaches openShownView.
    if (!o.sort.isEmpty() && !fieldName.match(o.sort).hasMatch())
        return wrongUse(err, QStringLiteral("a --sort értéke egy mező neve lehet, nem: %1").arg(o.sort));
    const bool needsType = o.name == QLatin1String("detailed") || o.name == QLatin1String("sheet") ||
                           o.name == QLatin1String("grouped");
    // A missing --type is caught here too, since its default of -1 lies outside the range.
    if (needsType && (o.type < 1 || o.type > 9))
        return wrongUse(err, QStringLiteral("a(z) %1 listához 1 és 9 közötti --type kell").arg(o.name));
    // Never over the catalogue's own files (the PDF writer refuses them as well).
    if (const QString problem = OutputPathProblem(o.pdf, store.folder()); !problem.isEmpty()) {
        err << problem << "\n";
        return 1;
    }

    if (o.name == QLatin1String("detailed") || o.name == QLatin1String("sheet")) {
        Query q(&store);
        // The view is opened before sortText is called, because that may look up the label among
        // the query's fields.
        views::openShownView(q, o.type, o.search, o.sort);
        const reports::ReportLayout layout = reports::detailedLayout(o.type, sortText(q, o.type, o.sort));
        reports::DatasetSource rows(q);
        if (o.name == QLatin1String("detailed"))
            return write(layout, rows, o.pdf, out, err) ? 0 : 1;
        if (o.az < 0)
            return wrongUse(err, QStringLiteral("a sheet listához --az kell (a tétel kulcsa)"));
        // The item is looked for within the opened view, so one that --search filters out is not
        // found. A match leaves the query on that record, which recNo below relies on.
        if (!q.locate(QStringLiteral("az"), o.az)) {
            err << "Nincs ilyen tétel a nézetben: az=" << o.az << "\n";
            return 1;
        }
        // recNo counts from 1 and the row index from 0, so the first record becomes row 0.
        reports::SingleRowSource one(rows, q.recNo() - 1);
        return write(layout, one, o.pdf, out, err) ? 0 : 1;
    }
    if (o.name == QLatin1String("grid")) {
        if (o.type < 0 || o.type > 9)
            return wrongUse(err, QStringLiteral("a grid listához 0 és 9 közötti --type kell"));
        Query q(&store);
        views::openShownView(q, o.type, o.search, o.sort);
        int gridWidth = 0;
        const auto cols = defaultGrid(q, o.type, gridWidth);
        const QString title = o.type == 0 ? views::tabCaption(0) : views::printTitle(o.type);
        reports::DatasetSource rows(q);
        return write(reports::gridPrintLayout(cols, gridWidth, title), rows, o.pdf, out, err) ? 0 : 1;
    }
    if (o.name == QLatin1String("grouped")) {
        const reports::GroupedInfo info = reports::groupedInfo(o.type);
        // Without --group the first option is taken and the loop does not run. Otherwise -1 means
        // not found yet, and the first option whose caption or key field matches, in either letter
        // case, ends the search.
        int chosen = o.group.isEmpty() ? 0 : -1;
        for (int i = 0; i < info.options.size() && chosen < 0; ++i)
            if (info.options[i].caption.compare(o.group, Qt::CaseInsensitive) == 0 ||
                info.options[i].keyField.compare(o.group, Qt::CaseInsensitive) == 0)
                chosen = i;
        if (chosen < 0) {
            QStringList names;
            for (const auto& opt : info.options)
                names << opt.caption;
            err << "Ismeretlen csoportosítás: " << o.group << " (lehet: " << names.join(QStringLiteral(", "))
                << ")\n";
            return 1;
        }
        const reports::GroupOption& opt = info.options.at(chosen);
        Query q(&store);
        // The query and the layout are built from the same option and must stay in step. Without
        // --key, groupedSql receives -1.
        q.setSql(reports::groupedSql(o.type, opt, o.key));
        q.open();
        reports::DatasetSource rows(q);
        return write(reports::groupedLayout(o.type, opt), rows, o.pdf, out, err) ? 0 : 1;
    }
    if (o.name == QLatin1String("acquisitions")) {
        // parse has already refused malformed dates, so an invalid one here means that the option
        // was not given.
        if (!o.from.isValid() || !o.to.isValid())
            return wrongUse(err, QStringLiteral("az acquisitions listához --from és --to kell"));
        Query q(&store);
        q.setSql(reports::acquisitionsQueryLines());
        q.setParam(QStringLiteral("d1"), o.from);
        q.setParam(QStringLiteral("d2"), o.to);
        q.open();
        reports::DatasetSource rows(q);
        return write(reports::acquisitionsLayout(o.from, o.to), rows, o.pdf, out, err) ? 0 : 1;
    }
    if (o.name == QLatin1String("lent") || o.name == QLatin1String("statistics")) {
        // This flag picks both the query and the layout, so the two cannot be mixed up.
        const bool lent = o.name == QLatin1String("lent");
        Query q(&store);
        q.setSql(lent ? reports::lentQueryLines() : reports::statisticsQueryLines());
        q.open();
        reports::DatasetSource rows(q);
        return write(lent ? reports::lentLayout() : reports::statisticsLayout(), rows, o.pdf, out, err) ? 0
                                                                                                        : 1;
    }
    // The name is judged last: a misspelt list without --pdf is first told about the missing
    // --pdf.
    return wrongUse(err,
                    QStringLiteral("ismeretlen lista: %1 (lehet: detailed, sheet, grouped, acquisitions, "
                                   "lent, statistics, grid)")
                        .arg(o.name));
}

} // namespace tekavo
