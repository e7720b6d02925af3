/*
 * Brings the rows of a table-like file into the catalogue as new items. MapImportHeader ties each
 * header cell to a field, with ParseColumnMap's result overriding the automatic match, and
 * collects problems instead of stopping at the first. ImportItems refuses a mapping with problems,
 * then turns each cell into a value through ImportCellValue and hands complete rows to an
 * ItemWriter. All of it happens in one transaction, which is rolled back for a dry run, a cancel,
 * or a bad row that may not be skipped. ImportSummaryLines puts the outcome into words.
 */
#include "import/core/itemimport.h"

#include "catalogue/core/views.h"
#include "editors/core/lookupbindings.h"
#include "editors/core/lookupfields.h"
#include "import/core/importsource.h"
#include "import/core/itemwriter.h"
#include "import/core/xlsxreader.h"
#include "store/dataset.h"
#include "store/readingindexes.h"
#include "store/rowreader.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace tekavo {

namespace {

// ImportItems spells this name out again in its SQL and for the reading indexes; they have to
// change together.
const QString ItemTable = QStringLiteral("konyv");

// Columns an import gives anew or that stand for something of another catalogue.
bool isGivenAnew(const QString& field)
{
    static const QSet<QString> anew = {
        QStringLiteral("az"),        QStringLiteral("tipus"),      QStringLiteral("tipus_nev"),
        QStringLiteral("polconstr"), QStringLiteral("sorszam"),    QStringLiteral("azonosito"),
        QStringLiteral("kiado"),     QStringLiteral("targykor"),   QStringLiteral("prgtipus"),
        QStringLiteral("mufaj"),     QStringLiteral("minoseg"),    QStringLiteral("sorozat"),
        QStringLiteral("polc"),      QStringLiteral("kolcsonzes"), QStringLiteral("ugyfel")};
    // Compares letter by letter, so callers pass the field name as the store or the view gives it,
    // not a header's text.
    return anew.contains(field);
}

// Both sides of a comparison must go through this: " POLC " and "Polc" meet as "polc".
QString fold(const QString& s)
{
    return s.trimmed().toCaseFolded();
}

// Header texts of the item view: field name and display label of every field of its query.
QList<std::pair<QString, QString>> viewLabels(Store& store)
{
    Query q(&store);
    views::setUpItemQuery(q);
    // The query has to be opened to learn its fields, but its rows are not wanted, so its
    // condition is replaced by one that is never true. This relies on WHERE standing at the start
    // of a line.
    QStringList lines = q.sql();
    for (QString& l : lines)
        if (l.startsWith(QLatin1String("WHERE")))
            l = QStringLiteral("WHERE (1=0)");
    q.setSql(lines);
    q.open();
    QList<std::pair<QString, QString>> out;
    for (const DatasetField& f : q.fields())
        out.append({f.name, f.displayLabel()});
    q.close();
    return out;
}

} // namespace

QList<ImportField> ImportFields(Store& store, int type)
{
    QHash<QString, QString> labels;
    for (const auto& [name, label] : viewLabels(store))
        labels.insert(name, label);
    // A later insert replaces an earlier one, so the grid's title wins over the view's label; a
    // field with neither is shown by its name.
    for (const views::GridColumn& c : views::gridColumns(type))
        if (!c.title.isEmpty())
            labels.insert(c.field, c.title);
    QList<ImportField> out;
    for (const FieldDef& f : store.fields(ItemTable))
        if (!isGivenAnew(f.name))
            out.append({f.name, labels.value(f.name, f.name)});
    return out;
}

// "Polc=polc_nev,Ár=" gives polc -> polc_nev and ár -> empty, which MapImportHeader reads as a
// column to leave out. Only the first = divides a part, a repeated header keeps its last target,
// and a part with no header before the = voids the whole map. A header containing a comma cannot
// be named here.
QHash<QString, QString> ParseColumnMap(const QString& text, QString* error)
{
    QHash<QString, QString> map;
    error->clear();
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = QStringLiteral("a --map elemei „Fejléc=mező” alakúak, nem: %1").arg(part);
            return {};
        }
        map.insert(fold(part.left(eq)), part.mid(eq + 1).trimmed());
    }
    return map;
}

ImportMapping MapImportHeader(Store& store, int type, const QStringList& header,
                              const QHash<QString, QString>& userMap)
{
    // A header is the field's name or its label (the export writes one or the other); the
    // same letters first ("Polc" is the label of polc_nev, "polc" the name of its key),
    // then without regard to case.
    QHash<QString, QString> exactName, exactLabel, byName, byLabel;
    for (const FieldDef& f : store.fields(ItemTable)) {
        exactName.insert(f.name.trimmed(), f.name);
        byName.insert(fold(f.name), f.name);
    }
    for (const auto& [name, label] : viewLabels(store)) {
        exactName.insert(name, name);
        byName.insert(fold(name), name);
        exactLabel.insert(label, name);
        byLabel.insert(fold(label), name);
    }
    // Unlike in ImportFields, the view's labels come first here; a grid title is added only when
    // no label has the same folded text.
    for (const views::GridColumn& c : views::gridColumns(type))
        if (!c.title.isEmpty() && !byLabel.contains(fold(c.title))) {
            exactLabel.insert(c.title, c.field);
            byLabel.insert(fold(c.title), c.field);
        }
    auto lookUp = [&](const QString& text) {
        const QString t = text.trimmed();
        if (exactName.contains(t))
            return exactName.value(t);
        if (exactLabel.contains(t))
            return exactLabel.value(t);
        // Without regard to case a name still goes before a label; an empty result means that
        // nothing matched.
        return byName.value(fold(t), byLabel.value(fold(t)));
    };

    ImportMapping m;
    QHash<QString, QString> usedBy; // field -> header
    // Each header cell adds exactly one column, also when it is ignored or faulty, because
    // ImportItems pairs cells with columns by position.
    for (const QString& h : header) {
        ImportColumn col;
        col.header = h;
        const QString key = fold(h);
        QString field;
        if (userMap.contains(key)) {
            const QString wanted = userMap.value(key);
            if (wanted.isEmpty()) {
                col.ignored = true;
                m.columns << col;
                continue;
            }
            field = lookUp(wanted);
            if (field.isEmpty()) {
                m.problems
                    << QStringLiteral("A --map „%1” oszlopa ismeretlen mezőt nevez meg: %2").arg(h, wanted);
                m.columns << col;
                continue;
            }
        } else if (field = lookUp(h); field.isEmpty()) {
            m.problems << (h.isEmpty() ? QStringLiteral("A fejléc egyik oszlopának nincs neve.")
                                       : QStringLiteral("Ismeretlen oszlop: „%1”").arg(h));
            m.columns << col;
            continue;
        }
        // Applies to columns named in the user's map as well. They do not enter usedBy, so two of
        // them raise no clash.
        if (isGivenAnew(field)) {
            col.ignored = true;
            m.columns << col;
            continue;
        }
        // The first header keeps the field; the message names both, since either may be the wrong
        // one.
        if (usedBy.contains(field)) {
            m.problems << QStringLiteral("A(z) „%1” és a(z) „%2” oszlop ugyanazt a mezőt tölti ki (%3).")
                              .arg(usedBy.value(field), h, field);
            m.columns << col;
            continue;
        }
        usedBy.insert(field, h);
        col.field = field;
        m.columns << col;
    }
    return m;
}

namespace {

QDate parseDate(QString s)
{
    s = s.trimmed();
    // A time of day after the date (a date-time export) is no part of it.
    if (const qsizetype space = s.indexOf(QLatin1Char(' ')); space > 0)
        s = s.left(space);
    // "2024.03.05. 10:20" is cut to "2024.03.05." above and loses its last point here, which
    // leaves the form that ymd expects.
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})[.\\-/](\\d{1,2})[.\\-/](\\d{1,2})$"));
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    // The patterns check only the shape: 2024-02-30 matches but makes an invalid QDate, which the
    // caller refuses just like no match.
    if (const auto m = ymd.match(s); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (const auto m = dmy.match(s); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return QDate();
}

// A number written with a decimal comma or point, spaces between the thousands.
bool parseNumber(QString s, double* out)
{
    // Most cells are plain whole numbers: read without the copies below.
    if (!s.isEmpty() && s.size() <= 9) {
        // Nine digits are at most 999999999, so v cannot overflow an int. A sign, space or comma
        // sends the text to the slower way below.
        int v = 0;
        bool digits = true;
        for (const QChar c : std::as_const(s)) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                digits = false;
                break;
            }
            v = v * 10 + (c.unicode() - '0');
        }
        if (digits) {
            *out = v;
            return true;
        }
    }
    s = s.trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x00A0));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *out = s.toDouble(&ok);
    return ok && std::isfinite(*out);
}

} // namespace

// An invalid result has two meanings: with an empty error the cell was blank and the field keeps
// its default, with a filled one the row is bad. Callers therefore look at the error first.
QVariant ImportCellValue(const QVariant& cell, FieldType type, QString* error)
{
    error->clear();
    if (!cell.isValid() || cell.isNull())
        return QVariant();
    const bool isText = cell.typeId() == QMetaType::QString;
    const QString text = isText ? cell.toString() : QString();
    if (isText && text.trimmed().isEmpty())
        return QVariant();
    switch (type) {
    case FieldType::Int:
    case FieldType::AutoInc: {
        double d = 0;
        if (cell.typeId() == QMetaType::Double)
            d = cell.toDouble();
        else if (cell.typeId() == QMetaType::Bool)
            d = cell.toBool() ? 1 : 0;
        else if (!parseNumber(text, &d)) {
            *error = QStringLiteral("nem egész szám: „%1”").arg(text);
            return QVariant();
        }
        // Tested before the cast, which is undefined for values an int cannot hold. 3.0 passes as
        // 3; 3.5 and 3000000000 are refused.
        if (d != std::floor(d) || std::abs(d) > 2147483647.0) {
            *error = QStringLiteral("nem egész szám: „%1”").arg(isText ? text : QString::number(d));
            return QVariant();
        }
        return int(d);
    }
    case FieldType::Float: {
        double d = 0;
        if (cell.typeId() == QMetaType::Double)
            return cell.toDouble();
        if (!parseNumber(text, &d)) {
            *error = QStringLiteral("nem szám: „%1”").arg(text);
            return QVariant();
        }
        return d;
    }
    case FieldType::Date: {
        // Only a cell that is a number in the workbook counts as a date serial; the same digits as
        // text must match a written form.
        QDate d = cell.typeId() == QMetaType::Double ? SerialDate(cell.toDouble()) : parseDate(text);
        if (!d.isValid()) {
            *error = QStringLiteral("hibás dátum: „%1” (éééé.hh.nn, éééé-hh-nn vagy nn.hh.éééé)")
                         .arg(isText ? text : cell.toString());
            return QVariant();
        }
        return d;
    }
    case FieldType::Boolean: {
        if (cell.typeId() == QMetaType::Bool)
            return cell.toBool();
        if (cell.typeId() == QMetaType::Double)
            return cell.toDouble() != 0;
        // A blank cell never gets here, so it leaves the default and does not become false.
        const QString t = text.trimmed().toLower();
        static const QStringList yes = {QStringLiteral("igen"), QStringLiteral("true"),
                                        QStringLiteral("igaz"), QStringLiteral("1"),
                                        QStringLiteral("i"),    QStringLiteral("yes")};
        static const QStringList no = {QStringLiteral("nem"),   QStringLiteral("false"),
                                       QStringLiteral("hamis"), QStringLiteral("0"),
                                       QStringLiteral("n"),     QStringLiteral("no")};
        if (yes.contains(t))
            return true;
        if (no.contains(t))
            return false;
        *error = QStringLiteral("nem „Igen” vagy „Nem”: „%1”").arg(text);
        return QVariant();
    }
    default:
        break;
    }
    // Texts: a workbook's number as the text it shows (a whole number without a fraction).
    if (cell.typeId() == QMetaType::Double) {
        // Below 1e15 a double holds whole numbers exactly, so a 13-digit number keeps all its
        // digits. Otherwise 15 significant digits hide the binary remainder: 0.1 stays "0.1".
        const double d = cell.toDouble();
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    if (cell.typeId() == QMetaType::Bool)
        return cell.toBool() ? QStringLiteral("Igen") : QStringLiteral("Nem");
    return text;
}

ImportSummary ImportItems(Store& store, const ImportSource& source, const ImportMapping& mapping,
                          const ImportOptions& options)
{
    if (!mapping.problems.isEmpty())
        throw StoreError(mapping.problems.join(QLatin1Char('\n')));
    ImportSummary summary;
    for (const ImportColumn& c : mapping.columns)
        if (c.field.isEmpty())
            summary.leftOutColumns << c.header;
    const int headerSize = int(mapping.columns.size());
    // Asked for only when progress is shown, since counting may cost a pass over the file.
    const int total = options.progress ? source.rowCount() : 0;

    // The new rows and their index entries stay in memory until the commit instead of
    // going to and fro between the page cache and the file.
    const WiderPageCache cache(store, 64);
    store.beginExclusive();
    try {
        // A file with more rows than the catalogue holds (bringing a collection into a new
        // catalogue): the item table's reading indexes are made again from all the rows at
        // the end instead of growing with every row.
        QStringList indexesAgain;
        if (const int rough = source.roughRowCount(); rough >= 1000) {
            // 1200 rows for a catalogue of 300 drop the indexes, for one of 5000 they do not. The
            // drop belongs to the transaction, so the paths that roll back need not run the
            // returned statements.
            qint64 stored = 0;
            {
                Statement items(store, QStringLiteral("SELECT COUNT(*) FROM konyv"));
                stored = items.step() ? items.int64(0) : 0;
            }
            if (rough > stored)
                indexesAgain = DropReadingIndexes(store, QStringLiteral("konyv"));
        }
        ItemWriter writer(store, options.type, options.today);
        QList<int> target; // field index per column, -1: left out
        for (const ImportColumn& c : mapping.columns)
            target << (c.field.isEmpty() ? -1 : writer.index(c.field));
        QVariantList row;
        int done = 0;
        source.forEachRow([&](int line, const QVariantList& cells) {
            // Blank cells past the header are forgiven: with three columns, "a;b;c;;" has five
            // cells but a width of 3. The test for short rows uses the full cell count, as blank
            // cells within the header do count.
            int width = int(cells.size());
            while (width > headerSize && cells.at(width - 1).toString().trimmed().isEmpty())
                --width;
            QString reason;
            if (width > headerSize)
                reason = QStringLiteral("%1 mező van benne, a fejlécben csak %2.").arg(width).arg(headerSize);
            else if (int(cells.size()) < headerSize && !source.shortRowsAllowed())
                reason = QStringLiteral("csak %1 mező van benne, a fejlécben %2.")
                             .arg(cells.size())
                             .arg(headerSize);
            // Starts from the defaults for each line, so no value of the line before can stay in a
            // field whose cell is blank.
            row = writer.defaults();
            for (int c = 0; reason.isEmpty() && c < headerSize && c < cells.size(); ++c) {
                const int fi = target.at(c);
                if (fi < 0)
                    continue;
                QString error;
                const QVariant v = ImportCellValue(cells.at(c), writer.fields().at(fi).type, &error);
                if (!error.isEmpty())
                    reason = QStringLiteral("%1: %2").arg(mapping.columns.at(c).header, error);
                else if (v.isValid())
                    row[fi] = v;
            }
            // A bad row does not stop the reading, so the summary can list all refused lines;
            // whether anything is kept is decided after the last row.
            if (!reason.isEmpty()) {
                summary.refused << ImportRefusal{line, reason};
            } else {
                const int az = writer.write(row);
                if (summary.firstAz == 0)
                    summary.firstAz = az;
                ++summary.items;
            }
            ++done;
            // Counts refused rows too, to match the total. False ends the reading, and the rows
            // written so far are rolled back.
            if (options.progress && !options.progress(done, total)) {
                summary.cancelled = true;
                return false;
            }
            return true;
        });
        // Taken before the rollback, so a dry run can also tell which lookup rows would be new.
        summary.newLookupRows = writer.added();
        // Without skipBad one refused line undoes the whole import: with 500 good rows and one
        // bad, items stays 500 but written is false.
        if (summary.cancelled || options.dryRun || (!summary.refused.isEmpty() && !options.skipBad) ||
            summary.items == 0) {
            store.rollback();
            return summary;
        }
        writer.finish();
        // Run after the last row and before the commit, so the indexes are built once and become
        // visible together with the rows.
        for (const QString& sql : std::as_const(indexesAgain))
            store.exec(sql);
        store.commit();
        summary.written = true;
    } catch (...) {
        if (store.inTransaction())
            store.rollback();
        throw;
    }
    return summary;
}

QStringList ImportSummaryLines(const ImportSummary& s, bool dryRun)
{
    QStringList lines;
    if (dryRun)
        lines << QStringLiteral("Próbafuttatás: a katalógus nem változott.");
    // Says how many items could be added, not how many were, also when a real import was rolled
    // back.
    lines << (dryRun || !s.written ? QStringLiteral("Felvehető tételek: %1").arg(s.items)
                                   : QStringLiteral("Felvett tételek: %1").arg(s.items));
    for (auto it = s.newLookupRows.begin(); it != s.newLookupRows.end(); ++it)
        lines << QStringLiteral("Új sor a(z) %1 táblában: %2").arg(it.key()).arg(it.value());
    if (!s.leftOutColumns.isEmpty())
        lines << QStringLiteral("Kimaradó oszlopok: %1").arg(s.leftOutColumns.join(QStringLiteral(", ")));
    for (const ImportRefusal& r : s.refused)
        lines << QStringLiteral("Kihagyott sor (%1. sor): %2").arg(r.line).arg(r.reason);
    return lines;
}

} // namespace tekavo
