#include "maint/core/paradoximport.h"
#include "maint/core/paradoxtable.h"

#include "store/hungarian_sql.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace tekavo {

namespace {

using namespace paradox;

// What a statement of the import may do. Its statements are the import's own, but the
// names in them come from the files: even a name that got past the checks cannot
// attach another database, change settings or run a function.
int importAuthorizer(void*, int action, const char* table, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_REINDEX: // part of making an index
    case SQLITE_INSERT:
    case SQLITE_READ:
    case SQLITE_TRANSACTION:
        return SQLITE_OK;
    // For these two actions the first text argument is the table name; only names beginning with
    // sqlite_ pass, so the copied rows themselves can be added but not changed or removed.
    case SQLITE_UPDATE:
    case SQLITE_DELETE: // SQLite's own bookkeeping of a new table or counter
        return table && qstrncmp(table, "sqlite_", 7) == 0 ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

// Owns the connection to the file being built. Statements prepared on it must be finalized before
// it goes out of scope, because sqlite3_close refuses to close a connection that still has some.
struct Sqlite
{
    sqlite3* db = nullptr;
    ~Sqlite()
    {
        if (db)
            sqlite3_close(db);
    }
    // Runs exactly one statement; anything after it is refused, not run.
    void exec(const QString& sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, &tail);
        // The prepare compiles only the first statement and leaves tail at the rest, so a
        // non-empty rest means the text held more than one.
        if (rc == SQLITE_OK && tail && *tail) {
            sqlite3_finalize(st);
            throw StoreError(QStringLiteral("belső hiba: egy utasítás helyett több"));
        }
        if (rc == SQLITE_OK && st)
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
        // Copied before the finalize, since a later call on the connection may replace the
        // message.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        if (rc != SQLITE_OK)
            throw StoreError(msg);
    }
};

// Makes an SQL identifier by doubling inner quotes: a"b becomes "a""b", so a name cannot end its
// own quoting.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// A field name as the message shows it: control characters made visible, kept short.
QString shownName(const QString& name)
{
    QString out;
    for (const QChar c : name)
        out += c.isPrint() ? c : QChar(u'?');
    return out.size() > 40 ? out.left(40) + QStringLiteral("…") : out;
}

// Whether a catalogue table can have a field of this name: letters, digits and the
// underscore, not beginning with a digit, not an SQL keyword, not SQLite's own.
bool validFieldName(const QString& name)
{
    // Counted in UTF-16 units: 64 pass, 65 do not. The empty test must come first, because at(0)
    // needs a character.
    if (name.isEmpty() || name.size() > 64 || name.at(0).isDigit())
        return false;
    // Letters are Unicode letters, so cím passes, while ár-1 fails on the hyphen and a name with a
    // space fails too.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return false;
    // The keyword check wants a byte length, hence the UTF-8 copy; it returns non-zero for a
    // keyword, so a field called order is refused.
    const QByteArray utf8 = name.toUtf8();
    return sqlite3_keyword_check(utf8.constData(), int(utf8.size())) == 0;
}

// The statement that makes the table in SQLite, every name quoted; the types as the
// catalogue's dialect maps them (text with the Hungarian collation, a lone AUTOINC key
// as SQLite's own counter).
QString createStatement(const TableDef& t)
{
    // True only when the key is one field and that field is AutoInc. The key is then declared
    // within the column, and the separate PRIMARY KEY clause below must be left out, as SQLite
    // allows one primary key per table.
    const bool ownCounter = t.primaryKey.size() == 1 && t.field(t.primaryKey.first()) &&
                            t.field(t.primaryKey.first())->type == FieldType::AutoInc;
    QStringList defs;
    for (const FieldDef& f : t.fields) {
        QString type;
        switch (f.type) {
        case FieldType::AutoInc:
            type = ownCounter ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("INT");
            break;
        case FieldType::Char:
        case FieldType::Memo:
            type = fieldTypeText(f) + QStringLiteral(" COLLATE HU");
            break;
        default:
            type = fieldTypeText(f);
        }
        defs << quoted(f.name) + QLatin1Char(' ') + type;
    }
    // A key over fields a and b ends the column list with PRIMARY KEY ("a","b"). A table without a
    // key gets no such clause.
    if (!t.primaryKey.isEmpty() && !ownCounter) {
        QStringList keys;
        for (const QString& k : t.primaryKey)
            keys << quoted(k);
        defs << QStringLiteral("PRIMARY KEY (") + keys.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return QStringLiteral("CREATE TABLE ") + quoted(t.name) + QStringLiteral(" (") +
           defs.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Finds a file whatever the case of its name, so konyv with .MB also matches KONYV.mb on a
// case-sensitive file system. Returns an empty string when there is none.
QString paradoxFile(const QDir& dir, const QString& baseName, const QString& suffix)
{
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
    const TableDef* known = schemaTable(source.table);
    // doc, head and pf below all belong to this open table, so px has to stay alive for the whole
    // copy.
    ParadoxTable px(source.dataFile);
    pxdoc_t* doc = px.doc();
    pxhead_t* head = doc->px_head;
    const int nFields = PX_get_num_fields(doc);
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
    int lengths = 0;
    for (int i = 0; i < nFields; ++i)
        lengths += pf[i].px_flen;
    // The copy loop moves through a buffer of one record by adding up these lengths. Fields of 10,
    // 4 and 8 bytes need a record of at least 22; a shorter one would let the loop read past the
    // buffer.
    if (lengths > PX_get_recordsize(doc))
        px.fail(QStringLiteral("a tábla fejléce sérült: a rekord rövidebb a mezőinél"));
    QSet<QString> seen;
    for (int i = 0; i < nFields; ++i) {
        QString name;
        const char* raw = pf[i].px_fname ? pf[i].px_fname : "";
        // Latin-1 gives a character for any byte, so an undecodable name still reaches the check
        // below, which can accept it or show it in its refusal.
        if (!decoder.decode(raw, strlen(raw), &name))
            name = QString::fromLatin1(raw);
        name = name.trimmed();
        if (!validFieldName(name))
            throw StoreError(
                QStringLiteral("a(z) %1. mező neve („%2”) nem lehet egy katalógustábla mezőneve: csak "
                               "betű, számjegy és aláhúzásjel állhat benne, számjeggyel nem "
                               "kezdődhet, és nem lehet SQL kulcsszó. Nevezze át a mezőt a "
                               "régi programban, majd próbálja újra.")
                    .arg(i + 1)
                    .arg(shownName(name)));
        // Compared in lower case because SQLite takes column names without regard to case: Cim and
        // CIM would collide in CREATE TABLE.
        if (seen.contains(name.toLower()))
            throw StoreError(QStringLiteral("a(z) %1 mezőnév kétszer szerepel a táblában").arg(name));
        seen.insert(name.toLower());
        const FieldType type = mappedType(pf[i].px_ftype);
        if (type == FieldType::Unknown)
            throw StoreError(QStringLiteral("a(z) %1 mező típusa (%2) ismeretlen")
                                 .arg(name, paradoxTypeName(pf[i].px_ftype)));
        // Takes over the schema's spelling, so CIM in the file becomes cim. The index step at the
        // end compares names exactly and would otherwise skip the field. Fields the schema lacks
        // keep their own spelling.
        if (known) {
            for (const FieldDef& kf : known->fields)
                if (kf.name.compare(name, Qt::CaseInsensitive) == 0)
                    name = kf.name;
        }
        // Only Char carries a length over; the other types are declared without one.
        FieldDef fd{name, type, type == FieldType::Char ? pf[i].px_flen : 0};
        t.fields.append(fd);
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
    // Runs after the key is known. An AutoInc field that is not the sole key becomes a plain Int,
    // and its stored numbers are still copied as they are.
    for (int i = 0; i < nFields; ++i)
        if (t.fields[i].type == FieldType::AutoInc &&
            !(t.primaryKey.size() == 1 && t.primaryKey.first() == t.fields[i].name))
            t.fields[i].type = FieldType::Int; // SQLite counts only a lone key

    // Memo and blob contents longer than the part kept in the record are read from
    // the .MB file here, by its published layout, with every offset checked.
    QFile mbFile;
    const uchar* mbData = nullptr;
    qint64 mbSize = 0;
    // A missing .MB file is no error yet: memos that are empty or fit in the record can still be
    // read. readMemo fails only when a value really needs the file.
    if (hasMemo) {
        const QFileInfo dbInfo(source.dataFile);
        const QString mb = paradoxFile(dbInfo.dir(), dbInfo.completeBaseName(), QStringLiteral(".MB"));
        if (!mb.isEmpty()) {
            mbFile.setFileName(mb);
            if (!mbFile.open(QIODevice::ReadOnly))
                throw StoreError(
                    QStringLiteral("a jegyzetfájl (%1) nem olvasható").arg(QFileInfo(mb).fileName()));
            mbSize = mbFile.size();
            // An empty file cannot be mapped, so mbData stays null and counts as no file. The
            // mapping lasts as long as mbFile, which therefore lives outside this block.
            mbData = mbSize > 0 ? mbFile.map(0, mbSize) : nullptr;
            if (!mbData && mbSize > 0)
                throw StoreError(
                    QStringLiteral("a jegyzetfájl (%1) nem olvasható").arg(QFileInfo(mb).fileName()));
        }
    }
    // Puts a little-endian number together byte by byte, free of alignment and host byte order: 00
    // 12 00 00 gives 0x1200, or 4608. The widening before the shift keeps a high top byte from
    // overflowing a signed int.
    auto le32 = [](const uchar* b) {
        return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
    };
    // The memo of a field: false when it cannot be read (no .MB file, an offset outside it).
    auto readMemo = [&](const char* field, int len, QByteArray* value) {
        // The last ten bytes of the field hold the offset (4), the size (4) and two bytes not used
        // here; what comes before them is the part kept in the record. Needs len of at least 10,
        // which the caller checks.
        const auto* tail = reinterpret_cast<const uchar*>(field + len - 10);
        const quint32 where = le32(tail);
        const quint32 size = le32(tail + 4);
        if (size == 0) {
            value->clear();
            return true;
        }
        // A field of 20 bytes keeps up to 10 in the record, so a size of 8 is copied from there
        // and the .MB file is not touched.
        if (size <= quint32(len - 10)) {
            *value = QByteArray(field, int(size));
            return true;
        }
        if (!mbData)
            return false;
        // The low byte of the offset is an entry index and the rest is the block's position:
        // 0x1203 means the block at 4608, entry 3. The position is 64-bit so that the sums below
        // cannot overflow.
        const qint64 block = where & 0xFFFFFF00u;
        const int index = int(where & 0xFF);
        if (block <= 0 || block + 12 > mbSize)
            return false;
        qint64 start = 0;
        if (index == 0xFF) {
            if (mbData[block] != 2)
                return false;
            start = block + 9; // single blob: type, blocks, length, modification number
        } else {
            // Type 3 blocks hold several values. Five-byte entries start at offset 12, so entry 3
            // is at block + 27; its first byte counts units of 16, and a 5 there puts the value at
            // block + 80. The whole entry must lie inside the file before it is read.
            if (mbData[block] != 3 || block + 12 + index * 5 + 5 > mbSize)
                return false;
            start = block + qint64(mbData[block + 12 + index * 5]) * 16;
        }
        // The last bound: a start inside the file is not enough, the full size has to fit as well.
        if (start + qint64(size) > mbSize)
            return false;
        *value = QByteArray(reinterpret_cast<const char*>(mbData + start), int(size));
        return true;
    };

    // The table must exist before the INSERT is prepared, since preparing looks up its columns.
    out.exec(createStatement(t));

    QStringList marks;
    for (int i = 0; i < nFields; ++i)
        marks << QStringLiteral("?");
    // Names no columns, so the values go in by position. t.fields and pf must keep the same order,
    // field i being bound to parameter i + 1.
    const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                  .arg(quoted(t.name), marks.join(QLatin1Char(',')))
                                  .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(out.db, insert.constData(), -1, &st, nullptr) != SQLITE_OK)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(out.db)));
    // Finalizes the INSERT on every way out, including the throws in the loop, so that the
    // connection can close afterwards.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);

    const int total = PX_get_num_records(doc);
    QByteArray record(PX_get_recordsize(doc), '\0');
    // Values handed out by pxlib go back through the document's own free function, not through
    // delete or free.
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
    // The header gives the block size in units of 1024 bytes: 2 means 2048. A block needs room for
    // its 6-byte header and a record, so with 50-byte records it must be larger than 56.
    const qint64 blockSize = qint64(head->px_maxtablesize) * 0x400;
    if (blockSize <= 6 + recordSize)
        px.fail(QStringLiteral("a tábla fejléce sérült"));
    QByteArray blockData(int(blockSize), '\0'); // one block at a time: memory stays small
    const uchar* blockBytes = reinterpret_cast<const uchar*>(blockData.constData());
    int inBlock = 0, blockRecords = 0, blocksSeen = 0;
    int nextBlock = int(head->px_firstblock);
    auto le16 = [](const uchar* b) { return quint16(b[0] | b[1] << 8); };
    // Callers go straight on after this with the figures they tested, so it must not return.
    auto damaged = [&px](int block) {
        px.fail(QStringLiteral("a tábla fájlja sérült (%1. adatblokk)").arg(block));
    };
    // Gives the next stored record, or null at the end of the chain. The pointer leads into
    // blockData and holds only until the next block is read. The loop, rather than a single test,
    // passes over blocks without records.
    auto nextRecord = [&]() -> const uchar* {
        while (inBlock == blockRecords) {
            // Block numbers start at 1 and 0 ends the chain. Counting the blocks seen stops a
            // damaged chain that leads back to itself.
            if (nextBlock <= 0 || blocksSeen >= int(head->px_fileblocks))
                return nullptr;
            const int block = nextBlock;
            const qint64 at = head->px_headersize + qint64(block - 1) * blockSize;
            qint64 got = -1;
            if (dbFile.seek(at))
                got = dbFile.read(blockData.data(), blockSize);
            if (got < 6)
                damaged(block);
            nextBlock = int(le16(blockBytes));
            // Read as signed, so that a negative offset marks an empty block. With 50-byte records
            // an offset of 150 means records at 0, 50, 100 and 150, which makes four.
            const int used = qint16(le16(blockBytes + 4)); // offset of the last record
            // A block whose offset points outside it holds no records (deleted ones).
            blockRecords = used < 0 || used > blockSize - 6 - recordSize ? 0 : used / recordSize + 1;
            // The offset must fall on a record boundary. A short read is accepted as long as it
            // covers the records: four of 50 bytes need 206 bytes, even when the block is 2048.
            if ((blockRecords > 0 && used % recordSize != 0) || 6 + qint64(blockRecords) * recordSize > got)
                damaged(block);
            ++blocksSeen;
            inBlock = 0;
        }
        return blockBytes + 6 + qint64(inBlock++) * recordSize;
    };
    for (int r = 0;; ++r) {
        const uchar* stored = nextRecord();
        // The chain, not the header, ends the loop, and the two must agree: a header with 120 rows
        // and a chain with 118 is refused rather than imported short.
        if (!stored) {
            if (r != total)
                px.fail(
                    QStringLiteral("a tábla fájlja sérült: %1 sor helyett %2 olvasható").arg(total).arg(r));
            break;
        }
        if (r >= total)
            px.fail(
                QStringLiteral("a tábla fájlja sérült: több sor van benne, mint amennyit a fejléce mond"));
        // The fields are read from a writable copy, so nothing done to these bytes can alter the
        // block buffer that later records come from.
        memcpy(record.data(), stored, size_t(recordSize));
        ++result.rowsRead;
        sqlite3_reset(st);
        // A reset keeps the old bindings. Empty fields are left unbound to become NULL, so without
        // this they would take the value of the row before.
        sqlite3_clear_bindings(st);
        char* p = record.data();
        for (int i = 0; i < nFields; ++i) {
            const int len = pf[i].px_flen;
            const int col = i + 1;
            auto bad = [&](const QString& why) {
                throw StoreError(QStringLiteral("a(z) %1. sor %2 mezője nem alakítható át: %3")
                                     .arg(r + 1)
                                     .arg(t.fields[i].name, why));
            };
            // All bytes zero is Paradox's empty value for every field type.
            bool empty = true;
            for (int b = 0; b < len && empty; ++b)
                empty = p[b] == 0;
            if (empty) {
                p += len;
                continue;
            }
            switch (types[i]) {
            case pxfAlpha: {
                char* v = nullptr;
                // The pxlib getters used here share one convention: negative is an error, zero
                // means no value and leaves the column NULL, and positive means the value was
                // delivered.
                const int rc = PX_get_data_alpha(doc, p, len, &v);
                if (rc < 0)
                    bad(QStringLiteral("hibás szöveg"));
                if (rc > 0 && v) {
                    QString s;
                    const bool ok = decoder.decode(v, strlen(v), &s);
                    // Freed before the result is tested, because bad throws and would leave the
                    // value allocated.
                    freeValue(v);
                    if (!ok)
                        bad(QStringLiteral("a szöveg nem a tábla kódlapján van"));
                    const QByteArray u = s.toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; u is gone before the
                    // row is stepped.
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
                    // Paradox counts days from 1 January of year 1 as day 1, and the constant
                    // moves that to the serial day number: 1 becomes 1721426, stored as
                    // 0001-01-01.
                    PX_SdnToGregorian(v + 1721425, &y, &m, &d);
                    if (y <= 0 || m <= 0 || d <= 0)
                        bad(QStringLiteral("hibás dátum"));
                    // Zero-padding to four, two and two digits makes the text sort in date order.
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
                // A BCD field takes 17 bytes, and bcdValue must not see another length. The result
                // goes through a double, so digits beyond its precision are rounded.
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
                // Any non-zero byte is stored as 1, so the column holds 0, 1 or NULL.
                if (rc > 0)
                    sqlite3_bind_int(st, col, v ? 1 : 0);
                break;
            }
            case pxfMemoBLOb:
            case pxfFmtMemoBLOb:
            case pxfBLOb:
            case pxfGraphic:
            case pxfOLE: {
                // readMemo steps back ten bytes from the field's end; a shorter field would take
                // it in front of the field and make its inline length wrap round.
                if (len < 10)
                    bad(QStringLiteral("hibás jegyzetmező"));
                QByteArray v;
                if (!readMemo(p, len, &v))
                    bad(mbData ? QStringLiteral("a jegyzetfájl sérült")
                               : QStringLiteral("hiányzik a jegyzetfájl (.MB)"));
                if (v.isEmpty())
                    break;
                if (types[i] == pxfMemoBLOb || types[i] == pxfFmtMemoBLOb) {
                    // Only zero bytes at the end are cut, and only for text; blobs keep all
                    // theirs. A memo of nothing but zeros becomes empty text, not NULL.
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
                    // Bound with the full field length, as zero bytes may be part of the value.
                    sqlite3_bind_blob(st, col, v, len, SQLITE_TRANSIENT);
                    freeValue(v);
                }
                break;
            }
            }
            // Each field must move p on by exactly its length, whether it had a value or not; the
            // empty case above does so before its continue.
            p += len;
        }
        // Constraint failures, such as a duplicate key, show up here and end the import with the
        // row's number, counted from 1.
        if (sqlite3_step(st) != SQLITE_DONE)
            throw StoreError(QStringLiteral("a(z) %1. sor nem írható: %2")
                                 .arg(r + 1)
                                 .arg(QString::fromUtf8(sqlite3_errmsg(out.db))));
        ++result.rowsWritten;
        // Reports the first row, each thousandth after it and the last: 2500 rows give 1, 1001,
        // 2001 and 2500. An empty table reports nothing.
        if (progress && (r % 1000 == 0 || r + 1 == total))
            progress(source.table, r + 1, total);
    }
    // Made after the rows, so each index is built once instead of being updated with every insert.
    // An index whose field the Paradox table lacks is left out.
    if (known)
        for (const IndexDef& i : known->indexes)
            for (const FieldDef& f : t.fields)
                if (f.name == i.field)
                    out.exec(
                        QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                            .arg(quoted(physicalIndexName(t.name, i.name)), quoted(t.name), quoted(i.field)));
    return result;
}

} // namespace

QList<ParadoxTableFile> paradoxCatalogueTables(const QString& folder)
{
    QList<ParadoxTableFile> found;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files, QDir::Name);
    for (const TableDef& t : catalogueSchema())
        for (const QString& e : entries)
            if (e.compare(t.name + QStringLiteral(".DB"), Qt::CaseInsensitive) == 0) {
                // Results follow the schema's order, not the folder's. If two files differ only in
                // case, the first in name order is taken and the table appears once.
                found.append({t.name, dir.filePath(e)});
                break;
            }
    return found;
}

bool holdsParadoxCatalogue(const QString& folder)
{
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
            // The count comes from the table's header without reading records. A StoreError
            // becomes -1, so a damaged file does not stop the caller from asking its question.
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
    // A negative count, which paradoxItemCount gives for an unreadable table, is worded as an
    // unknown number.
    const QString count =
        items >= 0 ? QStringLiteral("%1 tétel").arg(items) : QStringLiteral("ismeretlen számú tétel");
    // Both values go into one arg call, so a folder name that itself contains %2 is not filled in
    // a second time.
    return QStringLiteral(
               "A(z) %1 mappában nincs Tov Tekavo katalógus, de van egy régebbi, Paradox táblákban tárolt "
               "katalógus (%2).\n\nÁtvegye a program az adatait egy új katalógusba? A régi fájlok "
               "változatlanul megmaradnak.")
        .arg(native(folder), count);
}

QList<ParadoxTableResult> importParadoxCatalogue(const QString& from, const QString& to,
                                                 const ParadoxProgress& progress, const ParadoxFinish& finish)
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
    // Remembers which folders were made here, so that a failure removes those and leaves the ones
    // that already existed.
    const QStringList created = makeFolders(to);
    // What an import that was cut off (a killed program) left behind goes first.
    if (!Store::removeLeftovers(to)) {
        // Cleans up only the folders: discard would delete the .import file too, and that may be
        // the one another program is building.
        removeCreatedFolders(created);
        throw StoreError(QStringLiteral("Egy másik program éppen most hoz létre katalógust ebben a mappában: "
                                        "%1\nVárjon egy kicsit, majd próbálja újra.")
                             .arg(native(to)),
                         StoreError::Busy);
    }

    const QString tmp = target + QStringLiteral(".import");
    auto discard = [&] {
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-journal"));
        removeCreatedFolders(created);
    };
    QList<ParadoxTableResult> results;
    QString current;
    try {
        {
            // The inner scope closes the connection before finish opens the file by name and
            // before the rename. When something throws, it is also closed before discard deletes
            // the file.
            Sqlite out;
            if (sqlite3_open_v2(QFile::encodeName(tmp).constData(), &out.db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
                throw StoreError(QStringLiteral("Az új katalógus nem hozható létre: %1").arg(native(tmp)));
            // Needed before the tables are made: their text columns use COLLATE HU, which keys and
            // indexes compare with.
            registerHungarianSql(out.db);
            // The file is put in place only when complete: no journal needed while it is built.
            out.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
            out.exec(QStringLiteral("PRAGMA synchronous=OFF"));
            // A negative size is in KiB, so this allows a cache of 64 MiB.
            out.exec(QStringLiteral("PRAGMA cache_size=-65536"));
            sqlite3_set_authorizer(out.db, importAuthorizer, nullptr);
            // Locked from the start: another program sees that the file is being built.
            out.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            for (const ParadoxTableFile& f : tables) {
                current = f.table;
                results.append(importTable(out, f, progress));
            }
            // From here on a failure belongs to no table, so errors from the commit, finish or the
            // rename are passed on without a table name.
            current.clear();
            out.exec(QStringLiteral("COMMIT"));
        }
        // Brought to the current shape while it still has its temporary name: the
        // folder never holds a catalogue of the old shape.
        if (finish)
            finish(tmp);
        // On disk before it takes the catalogue's name.
        {
            QFile built(tmp);
            if (!built.open(QIODevice::ReadWrite) || ::fsync(built.handle()) != 0)
                throw StoreError(QStringLiteral("Az új katalógus nem írható lemezre: %1").arg(native(tmp)));
        }
        // The target is looked for again because another program may have made a catalogue during
        // the import. QFile::rename does not overwrite an existing file either.
        if (QFileInfo::exists(target) || !QFile::rename(tmp, target))
            throw StoreError(QStringLiteral("Az új katalógus nem tehető a helyére: %1").arg(native(target)));
    } catch (const StoreError& e) {
        discard();
        if (current.isEmpty())
            throw;
        // Adds the table's name and keeps the kind, so callers can still tell the kinds of
        // StoreError apart.
        throw StoreError(QStringLiteral("A(z) %1 tábla nem hozható át: %2").arg(current, e.message()),
                         e.kind());
    } catch (...) {
        // Covers what is not a StoreError, for instance an exception from the progress callback or
        // a failed allocation, with the same clean-up.
        discard();
        throw;
    }
    return results;
}

} // namespace tekavo
