#pragma once

// Paradox tables for tests, written with pxlib's own writing functions from a
// short description of fields and rows.
#include <QDate>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <iconv.h>

extern "C" {
#include <paradox.h>
}

struct PxField
{
    const char* name;
    int type;
    int len;
};

inline QByteArray inCodePage(const QString& text, int codePage)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open(("CP" + QByteArray::number(codePage)).constData(), "UTF-8");
    QByteArray out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size()), outLeft = size_t(out.size());
    char* o = out.data();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// Writes one Paradox table (and its .MB memo file when a field needs one).
// Text is given as Unicode and stored in the table's code page.
inline bool writeParadox(const QString& path, const QList<PxField>& fields, int keyFields,
                         const QList<QVariantList>& rows, int codePage = 1250)
{
    pxdoc_t* doc = PX_new();
    auto* pf = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * fields.size(), "fixture"));
    bool memo = false;
    for (int i = 0; i < fields.size(); ++i) {
        pf[i].px_fname = PX_strdup(doc, fields[i].name);
        pf[i].px_ftype = char(fields[i].type);
        pf[i].px_flen = fields[i].len;
        pf[i].px_fdc = 0;
        memo = memo || fields[i].type == pxfMemoBLOb || fields[i].type == pxfFmtMemoBLOb;
    }
    const QByteArray file = QFile::encodeName(path);
    if (PX_create_file(doc, pf, int(fields.size()), file.constData(),
                       keyFields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0) {
        PX_delete(doc);
        return false;
    }
    PX_set_value(doc, "codepage", float(codePage));
    if (keyFields > 0)
        PX_set_value(doc, "numprimkeys", float(keyFields));
    // The target (the file's code page) first: pxlib opens its converter when the input is set.
    const QByteArray cp = "CP" + QByteArray::number(codePage);
    PX_set_parameter(doc, "targetencoding", cp.constData());
    PX_set_parameter(doc, "inputencoding", "UTF-8");
    if (memo) {
        QString mb = path;
        mb.replace(mb.size() - 2, 2, QStringLiteral("MB"));
        if (PX_set_blob_file(doc, QFile::encodeName(mb).constData()) < 0) {
            PX_close(doc);
            PX_delete(doc);
            return false;
        }
    }
    QByteArray data(PX_get_recordsize(doc), '\0');
    for (const QVariantList& row : rows) {
        data.fill('\0');
        char* p = data.data();
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant& v = row.value(i);
            const int len = fields[i].len;
            if (!v.isNull()) {
                switch (fields[i].type) {
                case pxfAlpha: {
                    QByteArray u = v.toString().toUtf8();
                    PX_put_data_alpha(doc, p, len, u.data());
                    break;
                }
                case pxfMemoBLOb:
                case pxfFmtMemoBLOb: {
                    // pxlib stores memo bytes as given: they are put in the code page here.
                    QByteArray u = inCodePage(v.toString(), codePage);
                    PX_put_data_blob(doc, p, len, u.data(), int(u.size()));
                    break;
                }
                case pxfDate: {
                    const QDate d = v.toDate();
                    PX_put_data_long(doc, p, len,
                                     int(PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425));
                    break;
                }
                case pxfShort:
                    PX_put_data_short(doc, p, len, short(v.toInt()));
                    break;
                case pxfLong:
                case pxfAutoInc:
                    PX_put_data_long(doc, p, len, v.toInt());
                    break;
                case pxfNumber:
                case pxfCurrency:
                    PX_put_data_double(doc, p, len, v.toDouble());
                    break;
                case pxfLogical:
                    PX_put_data_byte(doc, p, len, v.toBool() ? 1 : 0);
                    break;
                default:
                    break; // written as empty: enough for a field type the import refuses
                }
            }
            p += len;
        }
        PX_put_record(doc, data.data());
    }
    PX_close(doc);
    PX_delete(doc);
    return true;
}
