/*
 * Finds the old Paradox tables of a folder and copies them into a new SQLite catalogue. pxlib
 * supplies each table's header, fields and most value conversions, while the records and long
 * memos are read straight from the files; text is converted to UTF-8 and each record becomes one
 * INSERT. All tables go into a temporary file beside the target within one transaction; the file
 * is then closed, synced and renamed into place, in that order. A StoreError on the way removes
 * the temporary file, so a half-built catalogue does not get the real name.
 */
#include "paradoximport.h"

#include "dialect.h"
#include "hungarian_sql.h"
#include "schema.h"
#include "storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace tekavo {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// One Paradox table opened for reading; pxlib's complaints are kept for the message.
class ParadoxTable
{
public:
    explicit ParadoxTable(const QString& file)
    {
        // The object's own address goes to pxlib as callback data, which is how onError finds the
        // m_lastError to fill.
        m_doc = PX_new3(&ParadoxTable::onError, nullptr, nullptr, nullptr, this);
        if (!m_doc)
            throw StoreError(QStringLiteral("A Paradox olvasó nem indítható el."));
        const QByteArray path = QFile::encodeName(file);
        if (PX_open_file(m_doc, path.constData()) < 0 || !m_doc->px_head)
            fail(QStringLiteral("a tábla fájlja sérült vagy nem Paradox tábla"));
        m_open = true;
    }
    ~ParadoxTable()
    {
        if (m_doc) {
            if (m_open)
                PX_close(m_doc);
            PX_delete(m_doc);
        }
    }
    // A copy would close and delete the same pxlib document twice, and pxlib's callback would
    // still point at the first object.
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    pxdoc_t* doc() const { return m_doc; }
    // Adds pxlib's last complaint in brackets when there is one, and marks the error as Corrupt, a
    // kind that importParadoxCatalogue passes on to its caller.
    [[noreturn]] void fail(const QString& reason) const
    {
        QString text = reason;
        if (!m_lastError.isEmpty())
            text += QStringLiteral(" (") + m_lastError + QLatin1Char(')');
        throw StoreError(text, StoreError::Corrupt);
    }
    QString lastError() const { return m_lastError; }

private:
    static void onError(pxdoc_t*, int type, const char* msg, void* data)
    {
        auto* self = static_cast<ParadoxTable*>(data);
        // Warnings are dropped; of several errors the latest one is kept.
        if (self && type != PX_Warning)
            self->m_lastError = QString::fromLocal8Bit(msg).trimmed();
    }
    pxdoc_t* m_doc = nullptr;
    bool m_open = false;
    QString m_lastError;
};

// Text of the table's own code page (from its header) to UTF-8.
class Decoder
{
public:
    explicit Decoder(int codePage)
    {
        // Code page 852 gives the name "CP852"; a header with zero or a negative number falls back
        // to CP1250. A name that iconv does not know shows up in valid(), which must be checked
        // before decode().
        const QByteArray name = codePage > 0 ? "CP" + QByteArray::number(codePage) : QByteArray("CP1250");
        m_cd = iconv_open("UTF-8", name.constData());
    }
    ~Decoder()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    bool decode(const char* data, size_t len, QString* out)
    {
        // Called with null buffers, iconv returns to its initial state, so a text that failed
        // halfway does not affect the next one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // A UTF-8 character takes at most four bytes, so with a single-byte code page the output
        // has room: 100 bytes of input get 416.
        m_buf.resize(int(len * 4 + 16));
        char* in = const_cast<char*>(data);
        size_t inLeft = len;
        char* o = m_buf.data();
        size_t outLeft = size_t(m_buf.size());
        // Bytes that are invalid in the code page, or a character cut off at the end, fail the
        // whole text and leave *out untouched. On success outLeft is the unused room, so the
        // buffer size less outLeft is the length written.
        if (iconv(m_cd, &in, &inLeft, &o, &outLeft) == size_t(-1))
            return false;
        *out = QString::fromUtf8(m_buf.constData(), qsizetype(m_buf.size() - qsizetype(outLeft)));
        return true;
    }

private:
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
    QByteArray m_buf;
};

QString paradoxTypeName(int type)
{
    // At least two hexadecimal digits: type 5 is shown as 0x05.
    return QStringLiteral("0x%1").arg(type, 2, 16, QLatin1Char('0'));
}

// The catalogue field type a Paradox field is stored as; Unknown for types the
// catalogue never used (time, timestamp and any the reader does not know).
FieldType mappedType(int paradoxType)
{
    switch (paradoxType) {
    case pxfAlpha:
        return FieldType::Char;
    case pxfDate:
        return FieldType::Date;
    case pxfShort:
    case pxfLong:
        return FieldType::Int;
    case pxfAutoInc:
        return FieldType::AutoInc;
    case pxfNumber:
    case pxfCurrency:
    case pxfBCD:
        return FieldType::Float;
    case pxfLogical:
        return FieldType::Boolean;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        return FieldType::Memo;
    case pxfBLOb:
    case pxfGraphic:
    case pxfOLE:
    // Stored as a blob like the types above, but its bytes lie wholly in the record, so
    // importTable reads it without the memo file.
    case pxfBytes:
        return FieldType::Blob;
    default:
        return FieldType::Unknown;
    }
}

// A BCD field's 17 bytes: sign and number of decimals in the first byte, then 32
// decimal digits, one per half byte, inverted for a negative number. Read here
// rather than through pxlib, whose text form takes the locale's decimal point
// when pxlib is built with locale support.
bool bcdValue(const uchar* data, int decimals, double* value)
{
    // A set top bit means a positive number. The low six bits must repeat the decimals given in
    // the table header, otherwise the field is taken as damaged.
    const bool negative = !(data[0] & 0x80);
    if ((data[0] & 0x3F) != decimals || decimals > 32)
        return false;
    // XOR with 0x0F inverts a half byte: in a negative number a stored 12 stands for the digit 3.
    const uchar flip = negative ? 0x0F : 0x00;
    QByteArray text;
    text.reserve(36);
    if (negative)
        text.append('-');
    // k counts half bytes and starts at 2 to pass over the first byte; even k takes the high half
    // and odd k the low half, so k = 33 is the low half of data[16].
    for (int k = 2; k < 34; ++k) {
        const uchar nibble = ((k % 2 ? data[k / 2] : data[k / 2] >> 4) & 0x0F) ^ flip;
        if (nibble > 9)
            return false;
        // With 2 decimals the point goes in before k = 32, leaving the digits at 32 and 33 after
        // it. With 0 decimals k does not reach 34 and no point is written.
        if (k == 34 - decimals)
            text.append('.');
        text.append(char('0' + nibble));
    }
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok;
}

// Owns the connection of the catalogue being built, so that it is closed on an exception too. The
// statements prepared on it must be finalized first, or sqlite3_close refuses.
struct Sqlite
{
    sqlite3* db = nullptr;
    ~Sqlite()
    {
        if (db)
            sqlite3_close(db);
    }
    void exec(const QString& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied before sqlite3_free releases it; freeing a null err does
            // nothing.
            const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
            sqlite3_free(err);
            throw StoreError(msg);
        }
    }
};

QString paradoxFile(const QDir& dir, const QString& baseName, const QString& suffix)
{
    // Compares without regard to case, since on a case-sensitive file system the name may stand as
    // konyv.mb or KONYV.MB. Gives the full path, or an empty string when there is no such file.
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& e : entries)
        if (e.compare(baseName + suffix, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return {};
}

// Copies one Paradox table into the open new catalogue.
ParadoxTableResult importTable(Sqlite& out, const ParadoxTableFile& source, const ParadoxProgress& progress)
{
    ParadoxTableResult result;
    result.table = source.table;
    // The program's own definition of this table gives the spelling of the field names and the
    // indexes; the types and lengths come from the Paradox header.
    const TableDef* known = schemaTable(source.table);
    ParadoxTable px(source.dataFile);
    pxdoc_t* doc = px.doc();
    pxhead_t* head = doc->px_head;
    const int nFields = PX_get_num_fields(doc);
    // The header and the field array belong to pxlib's document and are valid only while px lives.
    pxfield_t* pf = PX_get_fields(doc);
    if (nFields <= 0 || !pf)
        px.fail(QStringLiteral("a tábla fejléce sérült"));

    Decoder decoder(head->px_doscodepage);
    if (!decoder.valid())
        throw StoreError(QStringLiteral("ismeretlen kódlap: %1").arg(head->px_doscodepage));

    TableDef t;
    t.name = source.table;
    QList<int> types;
    bool hasMemo = false;
    for (int i = 0; i < nFields; ++i) {
        QString name = QString::fromLatin1(pf[i].px_fname).trimmed();
        // An unknown type stops the import of the table, rather than leaving out a column without
        // a word.
        const FieldType type = mappedType(pf[i].px_ftype);
        if (type == FieldType::Unknown)
            throw StoreError(QStringLiteral("a(z) %1 mező típusa (%2) ismeretlen")
                                 .arg(name, paradoxTypeName(pf[i].px_ftype)));
        // A Paradox field "CIM" takes the schema's spelling "cim"; the index loop at the end
        // compares names exactly and would otherwise miss it.
        if (known) {
            for (const FieldDef& kf : known->fields)
                if (kf.name.compare(name, Qt::CaseInsensitive) == 0)
                    name = kf.name;
        }
        FieldDef fd{name, type, type == FieldType::Char ? pf[i].px_flen : 0};
        t.fields.append(fd);
        // The Paradox type is kept beside the catalogue type because the mapping loses detail:
        // Number and BCD both become Float, yet their bytes are read differently.
        types.append(pf[i].px_ftype);
        hasMemo = hasMemo || type == FieldType::Memo || type == FieldType::Blob;
    }
    // Without these fields the new file would not be recognised as a catalogue,
    // and would stand in the way of another attempt.
    static const QStringList konyvNeeds = {QStringLiteral("az"), QStringLiteral("tipus"),
                                           QStringLiteral("cim")};
    static const QStringList tipusNeeds = {QStringLiteral("tipus"), QStringLiteral("tipus_nev")};
    const QStringList& needs = t.name == QLatin1String("konyv")   ? konyvNeeds
                               : t.name == QLatin1String("tipus") ? tipusNeeds
                                                                  : QStringList();
    for (const QString& n : needs)
        if (!t.field(n))
            throw StoreError(QStringLiteral("hiányzik a(z) %1 mező").arg(n));
    // The leading fields form the key, as in Paradox.
    for (int i = 0; i < qMin(head->px_primarykeyfields, nFields); ++i)
        t.primaryKey.append(t.fields[i].name);
    // An AutoInc field that is one of two key fields, or outside the key, becomes a plain Int; its
    // stored numbers are copied all the same.
    for (int i = 0; i < nFields; ++i)
        if (t.fields[i].type == FieldType::AutoInc &&
            !(t.primaryKey.size() == 1 && t.primaryKey.first() == t.fields[i].name))
            t.fields[i].type = FieldType::Int; // SQLite counts only a lone key

    // Memo and blob contents longer than the part kept in the record are read from
    // the .MB file here, by its published layout, with every offset checked.
    QFile mbFile;
    // Stays null when there is no .MB file or it is empty. The mapping ends with mbFile, which is
    // why mbFile is declared out here and not inside the block below.
    const uchar* mbData = nullptr;
    qint64 mbSize = 0;
    if (hasMemo) {
        const QFileInfo dbInfo(source.dataFile);
        const QString mb = paradoxFile(dbInfo.dir(), dbInfo.completeBaseName(), QStringLiteral(".MB"));
        if (!mb.isEmpty()) {
            mbFile.setFileName(mb);
            if (!mbFile.open(QIODevice::ReadOnly))
                throw StoreError(
                    QStringLiteral("a jegyzetfájl (%1) nem olvasható").arg(QFileInfo(mb).fileName()));
            mbSize = mbFile.size();
            // An empty file cannot be mapped; it is not an error here, since the memos may all fit
            // in their records.
            mbData = mbSize > 0 ? mbFile.map(0, mbSize) : nullptr;
            if (!mbData && mbSize > 0)
                throw StoreError(
                    QStringLiteral("a jegyzetfájl (%1) nem olvasható").arg(QFileInfo(mb).fileName()));
        }
    }
    // Puts the bytes together by hand, so the result does not depend on the machine's byte order
    // or on alignment.
    auto le32 = [](const uchar* b) {
        return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
    };
    // The memo of a field: false when it cannot be read (no .MB file, an offset outside it).
    auto readMemo = [&](const char* field, int len, QByteArray* value) {
        // The last ten bytes of the field describe the memo: four bytes of position, four of
        // length, and two not used here. The caller must make sure that len is at least 10.
        const auto* tail = reinterpret_cast<const uchar*>(field + len - 10);
        const quint32 where = le32(tail);
        const quint32 size = le32(tail + 4);
        if (size == 0) {
            value->clear();
            return true;
        }
        // The bytes before those ten hold the start of the memo. In a field of 30 bytes a memo of
        // up to 20 is complete in the record and needs no .MB file.
        if (size <= quint32(len - 10)) {
            *value = QByteArray(field, int(size));
            return true;
        }
        if (!mbData)
            return false;
        // The position packs two values: 0x1203 means the block at offset 0x1200 and entry 3 in
        // it. Index 0xFF marks a blob that has its blocks to itself.
        const qint64 block = where & 0xFFFFFF00u;
        const int index = int(where & 0xFF);
        // Offset 0 is refused, and 12 bytes must be present so that the type byte can be read
        // below.
        if (block <= 0 || block + 12 > mbSize)
            return false;
        qint64 start = 0;
        if (index == 0xFF) {
            if (mbData[block] != 2)
                return false;
            start = block + 9; // single blob: type, blocks, length, modification number
        } else {
            // A shared block has five-byte entries from byte 12 on, and an entry's first byte
            // gives the start of its data in units of 16. For index 3 the entry is at 12 + 15 =
            // 27; a value of 21 there means the data begins 336 bytes into the block.
            if (mbData[block] != 3 || block + 12 + index * 5 + 5 > mbSize)
                return false;
            start = block + qint64(mbData[block + 12 + index * 5]) * 16;
        }
        // Added up in 64 bits, so a damaged length near 4 GB cannot wrap round and pass the check.
        if (start + qint64(size) > mbSize)
            return false;
        *value = QByteArray(reinterpret_cast<const char*>(mbData + start), int(size));
        return true;
    };

    // SQLite rejects an empty PRIMARY KEY () clause, so it is cut out for a table without a key.
    QString create = createTableStatement(t);
    if (t.primaryKey.isEmpty())
        create.replace(QStringLiteral(", PRIMARY KEY ()"), QString());
    out.exec(translateSql(create));

    // One mark for each field. The INSERT names no columns, so values are bound by position and
    // must follow the field order of the CREATE TABLE.
    QStringList marks;
    for (int i = 0; i < nFields; ++i)
        marks << QStringLiteral("?");
    const QByteArray insert =
        QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(t.name, marks.join(QLatin1Char(','))).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(out.db, insert.constData(), -1, &st, nullptr) != SQLITE_OK)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(out.db)));
    // Finalizes the statement on every way out, exceptions included, and so before the caller's
    // connection is closed.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);

    // The count in the header is used for the progress reports and to check how many records the
    // block chain really yields.
    const int total = PX_get_num_records(doc);
    QByteArray record(PX_get_recordsize(doc), '\0');
    // Values that pxlib allocates must be released by the document's own free function, not by the
    // C library's.
    auto freeValue = [doc](void* p) {
        if (p)
            doc->free(doc, p);
    };
    // The records are read from the data blocks directly, along the chain of
    // blocks in use (pxlib's reader seeks and reads the file for every record).
    if (head->px_encryption != 0)
        throw StoreError(QStringLiteral("a tábla jelszóval védett; a jelszót előbb le kell venni róla"));
    QFile dbFile(source.dataFile);
    if (!dbFile.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("a tábla fájlja nem olvasható"));
    const int recordSize = PX_get_recordsize(doc);
    // The header gives the block size in units of 1024 bytes: 4 means 4096. A block must have room
    // for its 6-byte header and a record.
    const qint64 blockSize = qint64(head->px_maxtablesize) * 0x400;
    if (blockSize <= 6 + recordSize)
        px.fail(QStringLiteral("a tábla fejléce sérült"));
    QByteArray blockData(int(blockSize), '\0'); // one block at a time: memory stays small
    // This pointer stays good because blockData is neither resized nor shared, so each read fills
    // the same memory.
    const uchar* blockBytes = reinterpret_cast<const uchar*>(blockData.constData());
    // Both counters start at 0, so the first call of nextRecord finds the block used up and loads
    // the first one.
    int inBlock = 0, blockRecords = 0, blocksSeen = 0;
    int nextBlock = int(head->px_firstblock);
    auto le16 = [](const uchar* b) { return quint16(b[0] | b[1] << 8); };
    auto damaged = [&px](int block) {
        px.fail(QStringLiteral("a tábla fájlja sérült (%1. adatblokk)").arg(block));
    };
    // Returns the next record, or null at the end of the chain. The pointer holds only until the
    // next call, which may load another block over it.
    auto nextRecord = [&]() -> const uchar* {
        // A loop and not a single test, because a block may hold no records and the next one must
        // then be loaded at once.
        while (inBlock == blockRecords) {
            // Block number 0 ends the chain. Counting the blocks also ends a damaged chain that
            // runs in a circle.
            if (nextBlock <= 0 || blocksSeen >= int(head->px_fileblocks))
                return nullptr;
            const int block = nextBlock;
            // Blocks are numbered from 1: with a header of 2048 bytes and blocks of 4096, block 3
            // starts at 2048 + 2 * 4096 = 10240.
            const qint64 at = head->px_headersize + qint64(block - 1) * blockSize;
            qint64 got = -1;
            if (dbFile.seek(at))
                got = dbFile.read(blockData.data(), blockSize);
            // A read shorter than the block is accepted as long as the block's header is there;
            // whether the records fit is checked below.
            if (got < 6)
                damaged(block);
            nextBlock = int(le16(blockBytes));
            // The offset is signed and counts from the end of the 6-byte header. With records of
            // 100 bytes, 300 means four records (0, 100, 200, 300), and a negative value means
            // none.
            const int used = qint16(le16(blockBytes + 4)); // offset of the last record
            // A block whose offset points outside it holds no records (deleted ones).
            blockRecords = used < 0 || used > blockSize - 6 - recordSize ? 0 : used / recordSize + 1;
            // The last record must begin on a record boundary, and all the records must lie within
            // the bytes really read, not in what an earlier block left in the buffer.
            if ((blockRecords > 0 && used % recordSize != 0) || 6 + qint64(blockRecords) * recordSize > got)
                damaged(block);
            ++blocksSeen;
            inBlock = 0;
        }
        return blockBytes + 6 + qint64(inBlock++) * recordSize;
    };
    // Runs until the chain ends; the header's count is then compared both ways, so that missing or
    // surplus records stop the import.
    for (int r = 0;; ++r) {
        const uchar* stored = nextRecord();
        if (!stored) {
            if (r != total)
                px.fail(
                    QStringLiteral("a tábla fájlja sérült: %1 sor helyett %2 olvasható").arg(total).arg(r));
            break;
        }
        if (r >= total)
            px.fail(
                QStringLiteral("a tábla fájlja sérült: több sor van benne, mint amennyit a fejléce mond"));
        // pxlib's readers take a writable pointer, so they work on a copy and the block stays as
        // it was read.
        memcpy(record.data(), stored, size_t(recordSize));
        ++result.rowsRead;
        // A reset alone keeps the old bindings: without clearing them, an empty field would get
        // the value of the row before.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        char* p = record.data();
        for (int i = 0; i < nFields; ++i) {
            const int len = pf[i].px_flen;
            const int col = i + 1;
            // Throws, so the code after a call of bad() runs only with a good value. Rows are
            // counted from 1 in the message.
            auto bad = [&](const QString& why) {
                throw StoreError(QStringLiteral("a(z) %1. sor %2 mezője nem alakítható át: %3")
                                     .arg(r + 1)
                                     .arg(t.fields[i].name, why));
            };
            // All bytes zero is Paradox's empty value for every field type.
            bool empty = true;
            for (int b = 0; b < len && empty; ++b)
                empty = p[b] == 0;
            // The parameter is left unbound, which SQLite stores as NULL. p must still move on, or
            // the following fields would be read from the wrong place.
            if (empty) {
                p += len;
                continue;
            }
            // The pxlib readers share one convention: a negative result is an error, zero is an
            // empty value that stays NULL, and a positive one means v is filled.
            switch (types[i]) {
            case pxfAlpha: {
                char* v = nullptr;
                const int rc = PX_get_data_alpha(doc, p, len, &v);
                if (rc < 0)
                    bad(QStringLiteral("hibás szöveg"));
                if (rc > 0 && v) {
                    QString s;
                    const bool ok = decoder.decode(v, strlen(v), &s);
                    // Freed before the result is tested, because bad() throws and the text would
                    // be lost.
                    freeValue(v);
                    if (!ok)
                        bad(QStringLiteral("a szöveg nem a tábla kódlapján van"));
                    const QByteArray u = s.toUtf8();
                    // SQLITE_TRANSIENT makes SQLite take its own copy; u is gone by the time the
                    // statement runs.
                    sqlite3_bind_text(st, col, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                }
                break;
            }
            case pxfDate: {
                long v = 0;
                const int rc = PX_get_data_long(doc, p, len, &v);
                if (rc < 0)
                    bad(QStringLiteral("hibás dátum"));
                if (rc > 0) {
                    int y = 0, m = 0, d = 0;
                    // Paradox counts days from 1 January of year 1, while the function takes a
                    // Julian day number; adding 1721425 makes day 1 come out as 0001-01-01.
                    PX_SdnToGregorian(v + 1721425, &y, &m, &d);
                    if (y <= 0 || m <= 0 || d <= 0)
                        bad(QStringLiteral("hibás dátum"));
                    // Padded with zeros, as in 1998-03-07, so that dates in text form sort in time
                    // order.
                    const QByteArray iso = QStringLiteral("%1-%2-%3")
                                               .arg(y, 4, 10, QLatin1Char('0'))
                                               .arg(m, 2, 10, QLatin1Char('0'))
                                               .arg(d, 2, 10, QLatin1Char('0'))
                                               .toLatin1();
                    sqlite3_bind_text(st, col, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
                }
                break;
            }
            case pxfShort: {
                short v = 0;
                const int rc = PX_get_data_short(doc, p, len, &v);
                if (rc < 0)
                    bad(QStringLiteral("hibás szám"));
                if (rc > 0)
                    sqlite3_bind_int(st, col, v);
                break;
            }
            case pxfLong:
            case pxfAutoInc: {
                long v = 0;
                const int rc = PX_get_data_long(doc, p, len, &v);
                if (rc < 0)
                    bad(QStringLiteral("hibás szám"));
                if (rc > 0)
                    sqlite3_bind_int64(st, col, v);
                break;
            }
            case pxfNumber:
            case pxfCurrency: {
                double v = 0;
                const int rc = PX_get_data_double(doc, p, len, &v);
                if (rc < 0)
                    bad(QStringLiteral("hibás szám"));
                if (rc > 0)
                    sqlite3_bind_double(st, col, v);
                break;
            }
            case pxfBCD: {
                double d = 0;
                // bcdValue reads 17 bytes without checking, so the length is tested first.
                if (len != 17 || !bcdValue(reinterpret_cast<const uchar*>(p), pf[i].px_fdc, &d))
                    bad(QStringLiteral("hibás BCD szám"));
                sqlite3_bind_double(st, col, d);
                break;
            }
            case pxfLogical: {
                char v = 0;
                const int rc = PX_get_data_byte(doc, p, len, &v);
                if (rc < 0)
                    bad(QStringLiteral("hibás logikai érték"));
                if (rc > 0)
                    sqlite3_bind_int(st, col, v ? 1 : 0);
                break;
            }
            case pxfMemoBLOb:
            case pxfFmtMemoBLOb:
            case pxfBLOb:
            case pxfGraphic:
            case pxfOLE: {
                // readMemo looks at the last ten bytes; in a shorter field it would read from
                // before the field's start.
                if (len < 10)
                    bad(QStringLiteral("hibás jegyzetmező"));
                QByteArray v;
                if (!readMemo(p, len, &v))
                    bad(mbData ? QStringLiteral("a jegyzetfájl sérült")
                               : QStringLiteral("hiányzik a jegyzetfájl (.MB)"));
                // A memo or blob of length zero is stored as NULL.
                if (v.isEmpty())
                    break;
                if (types[i] == pxfMemoBLOb || types[i] == pxfFmtMemoBLOb) {
                    // Zero bytes at the end are not part of the text. A memo of nothing but zeros
                    // is stored as an empty text, not as NULL.
                    while (!v.isEmpty() && v.endsWith('\0'))
                        v.chop(1);
                    QString s;
                    if (!decoder.decode(v.constData(), size_t(v.size()), &s))
                        bad(QStringLiteral("a jegyzet nem a tábla kódlapján van"));
                    const QByteArray u = s.toUtf8();
                    sqlite3_bind_text(st, col, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_blob(st, col, v.constData(), int(v.size()), SQLITE_TRANSIENT);
                }
                break;
            }
            case pxfBytes: {
                char* v = nullptr;
                const int rc = PX_get_data_bytes(doc, p, len, &v);
                if (rc < 0)
                    bad(QStringLiteral("hibás bájtsor"));
                if (rc > 0 && v) {
                    // The whole field length is stored, zero bytes included. SQLite has its own
                    // copy after this call, so v can be freed.
                    sqlite3_bind_blob(st, col, v, len, SQLITE_TRANSIENT);
                    freeValue(v);
                }
                break;
            }
            }
            p += len;
        }
        // SQLITE_DONE is the only success for an INSERT; a repeated key, for example, ends the
        // import with the row's number.
        if (sqlite3_step(st) != SQLITE_DONE)
            throw StoreError(QStringLiteral("a(z) %1. sor nem írható: %2")
                                 .arg(r + 1)
                                 .arg(QString::fromUtf8(sqlite3_errmsg(out.db))));
        ++result.rowsWritten;
        // Reported after rows 1, 1001, 2001 and so on, and after the last one: 2500 rows give 1,
        // 1001, 2001 and 2500.
        if (progress && (r % 1000 == 0 || r + 1 == total))
            progress(source.table, r + 1, total);
    }
    // The indexes are built after the rows are in, which is quicker than updating them at each
    // INSERT. An index whose field the old table lacks is left out.
    if (known)
        for (const IndexDef& i : known->indexes)
            for (const FieldDef& f : t.fields)
                if (f.name == i.field)
                    out.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                 .arg(physicalIndexName(t.name, i.name), t.name, i.field));
    return result;
}

} // namespace

QList<ParadoxTableFile> paradoxCatalogueTables(const QString& folder)
{
    QList<ParadoxTableFile> found;
    const QDir dir(folder);
    // Sorted by name, so that if two files differ only in case, the choice between them is the
    // same each time. The result follows the order of the schema, and .DB files it does not know
    // are ignored.
    const QStringList entries = dir.entryList(QDir::Files, QDir::Name);
    for (const TableDef& t : catalogueSchema())
        for (const QString& e : entries)
            if (e.compare(t.name + QStringLiteral(".DB"), Qt::CaseInsensitive) == 0) {
                found.append({t.name, dir.filePath(e)});
                break;
            }
    return found;
}

bool holdsParadoxCatalogue(const QString& folder)
{
    // Both tables are required; the others of the schema may be missing.
    bool konyv = false, tipus = false;
    for (const ParadoxTableFile& f : paradoxCatalogueTables(folder)) {
        konyv = konyv || f.table == QLatin1String("konyv");
        tipus = tipus || f.table == QLatin1String("tipus");
    }
    return konyv && tipus;
}

qint64 paradoxItemCount(const QString& folder)
{
    for (const ParadoxTableFile& f : paradoxCatalogueTables(folder))
        if (f.table == QLatin1String("konyv")) {
            // Only the count in the header is asked for, so no records are read. An unreadable
            // table gives -1 like a missing one, and paradoxImportQuestion then speaks of an
            // unknown number.
            try {
                ParadoxTable px(f.dataFile);
                return PX_get_num_records(px.doc());
            } catch (const StoreError&) {
                return -1;
            }
        }
    return -1;
}

QString paradoxImportQuestion(const QString& folder, qint64 items)
{
    const QString count =
        items >= 0 ? QStringLiteral("%1 tétel").arg(items) : QStringLiteral("ismeretlen számú tétel");
    // Both values go in through one arg call, so a folder name that itself contains %2 is not
    // filled in again.
    return QStringLiteral(
               "A(z) %1 mappában nincs Tov Tekavo katalógus, de van egy régebbi, Paradox táblákban tárolt "
               "katalógus (%2).\n\nÁtvegye a program az adatait egy új katalógusba? A régi fájlok "
               "változatlanul megmaradnak.")
        .arg(native(folder), count);
}

QList<ParadoxTableResult> importParadoxCatalogue(const QString& from, const QString& to,
                                                 const ParadoxProgress& progress)
{
    const QList<ParadoxTableFile> tables = paradoxCatalogueTables(from);
    if (!holdsParadoxCatalogue(from))
        throw StoreError(
            QStringLiteral("A mappában nincsenek Paradox katalógustáblák (konyv.DB, tipus.DB): %1")
                .arg(native(from)),
            StoreError::NotFound);
    const QString target = QDir(to).filePath(catalogueFileName());
    if (QFileInfo::exists(target))
        throw StoreError(QStringLiteral("A mappában már van katalógus: %1").arg(native(to)));
    if (!QDir().mkpath(to))
        throw StoreError(QStringLiteral("A mappa nem hozható létre: %1").arg(native(to)));

    // In the target's own folder, so the final rename stays on one file system. A leftover of an
    // interrupted import is removed first, as its tables would clash with the new ones.
    const QString tmp = target + QStringLiteral(".import");
    QFile::remove(tmp);
    QList<ParadoxTableResult> results;
    // Names the table being copied, for the error message; empty outside the copying loop.
    QString current;
    try {
        {
            // The inner block closes the connection before the file is synced and renamed.
            Sqlite out;
            // SQLite usually hands back a connection even when opening fails; the destructor of
            // out closes it.
            if (sqlite3_open_v2(QFile::encodeName(tmp).constData(), &out.db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
                throw StoreError(QStringLiteral("Az új katalógus nem hozható létre: %1").arg(native(tmp)));
            registerHungarianSql(out.db);
            // The file is put in place only when complete: no journal needed while it is built.
            out.exec(QStringLiteral(
                "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536; BEGIN"));
            for (const ParadoxTableFile& f : tables) {
                current = f.table;
                results.append(importTable(out, f, progress));
            }
            // A failure of the COMMIT belongs to no single table, so the handler must not blame
            // the last one.
            current.clear();
            out.exec(QStringLiteral("COMMIT"));
        }
        // On disk before it takes the catalogue's name.
        {
            QFile built(tmp);
            // SQLite itself did not sync anything with synchronous=OFF, so it is done here.
            // Opening with ReadWrite does not truncate the file.
            if (!built.open(QIODevice::ReadWrite) || ::fsync(built.handle()) != 0)
                throw StoreError(QStringLiteral("Az új katalógus nem írható lemezre: %1").arg(native(tmp)));
        }
        // Checked again because a catalogue may have appeared during the copying; QFile::rename
        // also refuses to replace an existing file.
        if (QFileInfo::exists(target) || !QFile::rename(tmp, target))
            throw StoreError(QStringLiteral("Az új katalógus nem tehető a helyére: %1").arg(native(target)));
    } catch (const StoreError& e) {
        QFile::remove(tmp);
        if (current.isEmpty())
            throw;
        // The table's name is added to the reason, and the kind of the first error is kept for the
        // caller.
        throw StoreError(QStringLiteral("A(z) %1 tábla nem hozható át: %2").arg(current, e.message()),
                         e.kind());
    }
    return results;
}

} // namespace tekavo
