#pragma once

// Paradox tables for tests and benchmarks, written from a short description of
// fields and rows. pxlib writes the table header (field list, code page, key);
// the data blocks and the .MB memo file are laid out here by the published
// Paradox file format, because pxlib's own record writer seeks and re-reads the
// file for every byte of a new block (hours for a large table) and its BCD
// writer drops the whole part of a number given without a decimal point (42
// reads back as 0).
#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstring>
#include <iconv.h>
#include <memory>

extern "C" {
#include <paradox.h>
}

struct PxField
{
    const char* name;
    int type;
    int len;          // bytes in the record (a BCD field has 17 whatever is given)
    int decimals = 0; // BCD only: digits after the point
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

// The 17 bytes of a BCD field: the first byte holds the sign (bit 7 set for a
// positive number, bit 6 always set) and the number of decimals; 32 digits follow,
// one per half byte, the last `decimals` of them after the point. A negative
// number has every digit half byte inverted. `text` is a plain decimal number
// ("-1234.5"); an empty text gives the empty value (all zeros).
inline QByteArray paradoxBcd(const QString& text, int decimals)
{
    QByteArray out(17, '\0');
    QString t = text.trimmed();
    if (t.isEmpty())
        return out;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    const int point = t.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    fraction = fraction.leftJustified(decimals, QLatin1Char('0'), true);
    const QString digits = whole + fraction;
    const quint8 flip = negative ? 0x0F : 0x00;
    out[0] = char((negative ? 0x40 : 0xC0) | (decimals & 0x3F));
    for (int k = 2; k < 34; ++k) // every digit half byte, zero or inverted zero
        out[k / 2] = char(quint8(out[k / 2]) | (k % 2 ? flip : flip << 4));
    for (int i = 0; i < digits.size() && i < 32; ++i) {
        const int k = 33 - i; // right-aligned: the last digit in the last half byte
        const quint8 d = quint8(digits.at(digits.size() - 1 - i).digitValue()) ^ flip;
        quint8 b = quint8(out[k / 2]);
        b = k % 2 ? quint8((b & 0xF0) | d) : quint8((b & 0x0F) | (d << 4));
        out[k / 2] = char(b);
    }
    return out;
}

// Writes one Paradox table row by row: add() every row, then finish().
class ParadoxWriter
{
public:
    ParadoxWriter(const QString& path, const QList<PxField>& fields, int keyFields, int codePage = 1250)
        : m_path(path), m_fields(fields), m_codePage(codePage)
    {
        pxdoc_t* doc = PX_new();
        auto* pf = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * fields.size(), "fixture"));
        for (int i = 0; i < fields.size(); ++i) {
            const bool bcd = fields[i].type == pxfBCD;
            pf[i].px_fname = PX_strdup(doc, fields[i].name);
            pf[i].px_ftype = char(fields[i].type);
            pf[i].px_flen = bcd ? 17 : fields[i].len;
            pf[i].px_fdc = bcd ? fields[i].decimals : 0;
            m_lens << pf[i].px_flen;
            m_memo = m_memo || fields[i].type == pxfMemoBLOb || fields[i].type == pxfFmtMemoBLOb ||
                     fields[i].type == pxfBLOb;
        }
        const QByteArray file = QFile::encodeName(path);
        if (PX_create_file(doc, pf, int(fields.size()), file.constData(),
                           keyFields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0) {
            PX_delete(doc);
            return;
        }
        PX_set_value(doc, "codepage", float(codePage));
        if (keyFields > 0)
            PX_set_value(doc, "numprimkeys", float(keyFields));
        PX_close(doc);
        PX_delete(doc);

        m_db.setFileName(path);
        if (!m_db.open(QIODevice::ReadWrite))
            return;
        const QByteArray head = m_db.read(0x80);
        if (head.size() < 0x80)
            return;
        m_recordSize = le16(head, 0x00);
        m_headerSize = le16(head, 0x02);
        m_blockSize = quint8(head[0x05]) * 0x400;
        if (m_recordSize <= 0 || m_blockSize <= 6 + m_recordSize)
            return;
        m_perBlock = (m_blockSize - 6) / m_recordSize;
        m_block = QByteArray(m_blockSize, '\0');
        m_db.resize(m_headerSize);
        m_db.seek(m_headerSize);
        if (m_memo) {
            QString mb = path;
            mb.replace(mb.size() - 2, 2, QStringLiteral("MB"));
            m_mb.setFileName(mb);
            if (!m_mb.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return;
            // The header block: type 0, one 4k block, modification count 1, and the
            // constants every .MB file carries.
            QByteArray h(0x1000, '\0');
            put16(h, 0x01, 1);
            put16(h, 0x03, 1);
            const char fixed[] = {'\x82', '\x73', '\x02', '\x00', '\x29'};
            memcpy(h.data() + 5, fixed, 5);
            put16(h, 0x0B, 0x1000);
            put16(h, 0x0D, 0x1000);
            h[0x10] = 0x10;
            put16(h, 0x11, 0x40);
            put16(h, 0x13, 0x800);
            put16(h, 0x29, 0x02A1);
            m_mb.write(h);
        }
        m_ok = true;
        m_doc = PX_new(); // only for pxlib's value encoders, which touch no file
    }
    ~ParadoxWriter()
    {
        if (m_doc)
            PX_delete(m_doc);
    }
    ParadoxWriter(const ParadoxWriter&) = delete;
    ParadoxWriter& operator=(const ParadoxWriter&) = delete;

    bool ok() const { return m_ok; }

    // One row; a null value is the field's empty value. Texts are given as Unicode
    // and stored in the table's code page; dates as QDate; BCD as a decimal text or number.
    void add(const QVariantList& row)
    {
        if (!m_ok)
            return;
        if (m_inBlock == m_perBlock)
            flushBlock();
        char* p = m_block.data() + 6 + m_inBlock * m_recordSize;
        memset(p, 0, size_t(m_recordSize));
        for (int i = 0; i < m_fields.size(); ++i) {
            const QVariant& v = row.value(i);
            const int len = m_lens[i];
            if (!v.isNull())
                putValue(m_fields[i].type, p, len, m_fields[i].decimals, v);
            p += len;
        }
        ++m_inBlock;
        ++m_records;
    }

    // Writes the last block and the counts into the header.
    bool finish()
    {
        if (!m_ok)
            return false;
        if (m_inBlock > 0)
            flushBlock();
        QByteArray fix(2, '\0');
        m_db.seek(0x06);
        const quint32 n = quint32(m_records);
        m_db.write(QByteArray(reinterpret_cast<const char*>(&n), 4)); // little endian here
        put16(fix, 0, m_blocks);
        m_db.seek(0x0A); // blocks in use
        m_db.write(fix);
        m_db.seek(0x0C); // blocks in the file
        m_db.write(fix);
        put16(fix, 0, m_blocks > 0 ? 1 : 0);
        m_db.seek(0x0E); // first block
        m_db.write(fix);
        put16(fix, 0, m_blocks);
        m_db.seek(0x10); // last block
        m_db.write(fix);
        m_db.seek(0x49); // last autoincrement value
        const quint32 a = quint32(m_autoInc);
        m_db.write(QByteArray(reinterpret_cast<const char*>(&a), 4));
        m_db.close();
        if (m_mb.isOpen()) {
            flushSub();
            m_mb.close();
        }
        m_ok = false;
        return true;
    }

private:
    static int le16(const QByteArray& b, int at) { return quint8(b[at]) | quint8(b[at + 1]) << 8; }
    static void put16(QByteArray& b, int at, int v)
    {
        b[at] = char(v & 0xFF);
        b[at + 1] = char((v >> 8) & 0xFF);
    }
    static void put32(char* p, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = char((v >> (8 * i)) & 0xFF);
    }

    void flushBlock()
    {
        ++m_blocks;
        put16(m_block, 0, 0);                                         // next: filled in by the next block
        put16(m_block, 2, m_blocks - 1);                              // previous
        put16(m_block, 4, ((m_inBlock - 1) * m_recordSize) & 0xFFFF); // offset of the last record
        if (m_blocks > 1) {
            // Chain the previous block to this one.
            QByteArray next(2, '\0');
            put16(next, 0, m_blocks);
            const qint64 here = m_db.pos();
            m_db.seek(m_headerSize + qint64(m_blocks - 2) * m_blockSize);
            m_db.write(next);
            m_db.seek(here);
        }
        m_db.write(m_block);
        m_block.fill('\0');
        m_inBlock = 0;
    }

    void putValue(int type, char* p, int len, int decimals, const QVariant& v)
    {
        switch (type) {
        case pxfAlpha: {
            const QByteArray b = inCodePage(v.toString(), m_codePage);
            memcpy(p, b.constData(), size_t(qMin<qsizetype>(b.size(), len)));
            break;
        }
        case pxfDate: {
            const QDate d = v.toDate();
            if (d.isValid())
                PX_put_data_long(m_doc, p, 4, int(PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425));
            break;
        }
        case pxfShort:
            PX_put_data_short(m_doc, p, 2, short(v.toInt()));
            break;
        case pxfAutoInc:
            m_autoInc = qMax(m_autoInc, v.toLongLong());
            [[fallthrough]];
        case pxfLong:
            PX_put_data_long(m_doc, p, 4, v.toInt());
            break;
        case pxfNumber:
        case pxfCurrency:
            PX_put_data_double(m_doc, p, 8, v.toDouble());
            break;
        case pxfLogical:
            PX_put_data_byte(m_doc, p, 1, v.toBool() ? 1 : 0);
            break;
        case pxfBCD: {
            const QString text =
                v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', decimals) : v.toString();
            memcpy(p, paradoxBcd(text, decimals).constData(), 17);
            break;
        }
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
        case pxfBLOb: {
            const QByteArray b = type == pxfBLOb ? v.toByteArray() : inCodePage(v.toString(), m_codePage);
            putBlob(p, len, b);
            break;
        }
        default:
            break; // left empty: enough for a field type the reader refuses
        }
    }

    // A blob field: the leader keeps the first bytes; a value longer than the
    // leader goes into the .MB file, small ones suballocated 64 to a 4k block,
    // large ones into blocks of their own.
    void putBlob(char* p, int len, const QByteArray& b)
    {
        const int leader = len - 10;
        memcpy(p, b.constData(), size_t(qMin<qsizetype>(b.size(), leader)));
        char* tail = p + leader;
        put32(tail + 4, quint32(b.size()));
        if (b.size() <= leader || !m_mb.isOpen())
            return; // all of it in the leader
        quint32 where = 0;
        if (b.size() < 0x800) {
            const int chunks = int((b.size() + 15) / 16);
            if (m_sub.isEmpty() || m_subIndex < 0 || m_subFree + chunks > 0x100)
                newSub();
            const int index = m_subIndex--;
            char* e = m_sub.data() + 12 + 5 * index;
            e[0] = char(m_subFree);
            e[1] = char(chunks);
            e[2] = 1; // modification number
            e[3] = 0;
            e[4] = char(b.size() % 16 == 0 ? 16 : b.size() % 16);
            memcpy(m_sub.data() + m_subFree * 16, b.constData(), size_t(b.size()));
            m_subFree += chunks;
            where = quint32(m_subAt) | quint32(index);
        } else {
            flushSub();
            const int blocks = int((b.size() + 9 + 0xFFF) / 0x1000);
            QByteArray block(blocks * 0x1000, '\0');
            block[0] = 2;
            put16(block, 1, blocks);
            put32(block.data() + 3, quint32(b.size()));
            put16(block, 7, 1);
            memcpy(block.data() + 9, b.constData(), size_t(b.size()));
            where = quint32(m_mb.pos()) | 0xFF;
            m_mb.write(block);
        }
        put32(tail, where);
        tail[8] = 1; // modification number of the .MB file
        tail[9] = 0;
    }
    void newSub()
    {
        flushSub();
        m_sub = QByteArray(0x1000, '\0');
        m_sub[0] = 3;
        put16(m_sub, 1, 1);
        m_subAt = m_mb.pos();
        m_subIndex = 0x3F;      // entries are used from the last one down
        m_subFree = 0x150 / 16; // data starts after the pointer array
        m_mb.write(m_sub);      // reserved; written again when full
    }
    void flushSub()
    {
        if (m_sub.isEmpty())
            return;
        const qint64 here = m_mb.pos();
        m_mb.seek(m_subAt);
        m_mb.write(m_sub);
        m_mb.seek(here);
        m_sub.clear();
    }

    QString m_path;
    QList<PxField> m_fields;
    QList<int> m_lens;
    int m_codePage;
    bool m_memo = false;
    bool m_ok = false;
    pxdoc_t* m_doc = nullptr;
    QFile m_db, m_mb;
    int m_recordSize = 0, m_headerSize = 0, m_blockSize = 0, m_perBlock = 0;
    QByteArray m_block;
    int m_inBlock = 0, m_blocks = 0;
    qint64 m_records = 0, m_autoInc = 0;
    QByteArray m_sub;
    qint64 m_subAt = 0;
    int m_subIndex = -1, m_subFree = 0;
};

// Writes one Paradox table (and its .MB memo file when a field needs one).
inline bool writeParadox(const QString& path, const QList<PxField>& fields, int keyFields,
                         const QList<QVariantList>& rows, int codePage = 1250)
{
    ParadoxWriter w(path, fields, keyFields, codePage);
    if (!w.ok())
        return false;
    for (const QVariantList& row : rows)
        w.add(row);
    return w.finish();
}

// The type table and the item table as an older version kept them: no sorszam, no name
// copies beyond kiado_nev.
const QList<PxField> tipusFields = {
    {"Tipus", pxfAutoInc, 4}, {"TIPUS_NEV", pxfAlpha, 30}, {"altipus", pxfShort, 2}};
const QList<PxField> konyvFields = {{"AZ", pxfAutoInc, 4},         {"tipus", pxfShort, 2},
                                    {"szerzo", pxfAlpha, 255},     {"cim", pxfAlpha, 75},
                                    {"kiado", pxfLong, 4},         {"datum", pxfDate, 4},
                                    {"polcon", pxfLogical, 1},     {"ar", pxfNumber, 8},
                                    {"kiado_nev", pxfAlpha, 50},   {"lista", pxfMemoBLOb, 11},
                                    {"kiadas", pxfLong, 4},        {"targykor", pxfLong, 4},
                                    {"kolcsonadva", pxfAlpha, 50}, {"prgkod", pxfAlpha, 50},
                                    {"prgtipus", pxfLong, 4},      {"mufaj", pxfLong, 4},
                                    {"minoseg", pxfLong, 4},       {"kotetszam", pxfLong, 4},
                                    {"hossz", pxfAlpha, 20},       {"tartalom", pxfFmtMemoBLOb, 20},
                                    {"azonosito", pxfAlpha, 10}};
