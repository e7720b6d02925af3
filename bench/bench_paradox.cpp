// Import of a catalogue kept as Paradox tables, followed by the version upgrade:
// the generated catalogue is written once as Paradox tables (code page 1250, memo
// fields in .MB files), then imported and upgraded on fresh folders.
#include "benchutil.h"
#include "maintenance.h"
#include "paradoximport.h"
#include "store.h"
#include "storeerror.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

extern "C" {
#include <paradox.h>
}

using namespace tekavo;
using bench::median;

namespace {
struct Quiet : MaintenanceReporter
{
    void setStatus(const QString&) override {}
    void setProgressMax(int) override {}
    void stepProgress() override {}
    void showError(const QString& t) override { std::fprintf(stderr, "%s\n", qPrintable(t)); }
    void showInfo(const QString&) override {}
};

int paradoxType(const FieldDef& f, int* len)
{
    switch (f.type) {
    case FieldType::AutoInc:
        *len = 4;
        return pxfAutoInc;
    case FieldType::Int:
        *len = 4;
        return pxfLong;
    case FieldType::Char:
        *len = qBound(1, f.size, 255);
        return pxfAlpha;
    case FieldType::Float:
        *len = 8;
        return pxfNumber;
    case FieldType::Date:
        *len = 4;
        return pxfDate;
    case FieldType::Boolean:
        *len = 1;
        return pxfLogical;
    default:
        *len = 11;
        return pxfMemoBLOb;
    }
}

// Writes one table of the catalogue as a Paradox table in `folder`.
void writeTable(Store& store, const QString& table, const QString& folder)
{
    const QList<FieldDef> fields = store.fields(table);
    const TableDef* def = schemaTable(table);
    pxdoc_t* doc = PX_new();
    auto* pf = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * fields.size(), "bench"));
    QList<int> types, lens;
    for (int i = 0; i < fields.size(); ++i) {
        int len = 0;
        const int type = paradoxType(fields[i], &len);
        pf[i].px_fname = PX_strdup(doc, fields[i].name.toLatin1().constData());
        pf[i].px_ftype = char(type);
        pf[i].px_flen = len;
        pf[i].px_fdc = 0;
        types << type;
        lens << len;
    }
    int keys = 0;
    if (def)
        while (keys < def->primaryKey.size() && keys < fields.size() &&
               fields[keys].name.compare(def->primaryKey[keys], Qt::CaseInsensitive) == 0)
            ++keys;
    const QString path = QDir(folder).filePath(table + QStringLiteral(".DB"));
    if (PX_create_file(doc, pf, int(fields.size()), QFile::encodeName(path).constData(),
                       keys > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
        throw StoreError(QStringLiteral("cannot create %1").arg(path));
    PX_set_value(doc, "codepage", 1250);
    if (keys > 0)
        PX_set_value(doc, "numprimkeys", float(keys));
    PX_set_parameter(doc, "targetencoding", "CP1250");
    PX_set_parameter(doc, "inputencoding", "UTF-8");
    if (types.contains(pxfMemoBLOb))
        PX_set_blob_file(doc,
                         QFile::encodeName(QDir(folder).filePath(table + QStringLiteral(".MB"))).constData());
    QByteArray data(PX_get_recordsize(doc), '\0');
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table)))
        throw StoreError(q.lastError().text());
    while (q.next()) {
        data.fill('\0');
        char* p = data.data();
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = q.value(i);
            if (!v.isNull()) {
                switch (types[i]) {
                case pxfAlpha:
                case pxfMemoBLOb: {
                    QByteArray u = v.toString().toUtf8();
                    if (types[i] == pxfAlpha)
                        PX_put_data_alpha(doc, p, lens[i], u.data());
                    else if (!u.isEmpty())
                        PX_put_data_blob(doc, p, lens[i], u.data(), int(u.size()));
                    break;
                }
                case pxfDate: {
                    const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
                    if (d.isValid())
                        PX_put_data_long(doc, p, 4,
                                         int(PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425));
                    break;
                }
                case pxfLong:
                case pxfAutoInc:
                    PX_put_data_long(doc, p, 4, v.toInt());
                    break;
                case pxfNumber:
                    PX_put_data_double(doc, p, 8, v.toDouble());
                    break;
                case pxfLogical:
                    PX_put_data_byte(doc, p, 1, v.toBool() ? 1 : 0);
                    break;
                }
            }
            p += lens[i];
        }
        PX_put_record(doc, data.data());
    }
    PX_close(doc);
    PX_delete(doc);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString source = a.value(a.indexOf(QStringLiteral("--db")) + 1);
    const int runs =
        a.contains(QStringLiteral("--runs")) ? a.value(a.indexOf(QStringLiteral("--runs")) + 1).toInt() : 3;
    std::vector<double> import, upgrade, total;
    try {
        QTemporaryDir pxDir;
        QElapsedTimer t;
        t.start();
        {
            Store s;
            s.open(source);
            for (const TableDef& def : catalogueSchema())
                if (!s.resolveTable(def.name).isEmpty())
                    writeTable(s, def.name, pxDir.path());
        }
        std::printf("Paradox tables written in %.1f s (%lld items)\n", t.elapsed() / 1000.0,
                    paradoxItemCount(pxDir.path()));
        for (int i = 0; i < runs; ++i) {
            QTemporaryDir out;
            t.restart();
            importParadoxCatalogue(pxDir.path(), out.path());
            import.push_back(t.elapsed());
            Store s;
            s.open(out.path());
            Quiet q;
            QElapsedTimer u;
            u.start();
            if (!UpgradeDatabase(s, q))
                throw StoreError(QStringLiteral("upgrade refused"));
            upgrade.push_back(u.elapsed());
            total.push_back(t.elapsed());
        }
    } catch (const StoreError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf(
        "Paradox import: median %.0f ms, upgrade afterwards: median %.0f ms, both: median %.0f ms (%d "
        "runs)\n",
        median(import), median(upgrade), median(total), runs);
    return 0;
}
