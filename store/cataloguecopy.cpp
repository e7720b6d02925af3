/*
 * Copies a whole catalogue, table by table in schema order, between folders and database servers.
 * openSource and openTarget pick the kind of each end from the form of its address. The target
 * then asks the source for a table's rows, which arrive one at a time through a callback, as
 * values in the order of the table's fields. Tables are written first, then finishTables runs,
 * then the row counts of both ends are compared; only after that comes commit, and an exception on
 * the way leads to abandon.
 */
#include "store/cataloguecopy.h"

#include "store/schema.h"
#include "store/serverstore.h"
#include "store/store.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cmath>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tekavo {

namespace {

using Row = QVariantList;
using RowSink = std::function<void(const Row&)>;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString sqliteName(const QString& name)
{
    return ServerStore::quoteName(name); // SQLite quotes names the same way
}

// The one column order of the copy. The SELECT, the INSERT and both COPY statements use it, so
// value i of a Row belongs to t.fields[i] at both ends, whatever order the tables themselves have.
QString columnList(const TableDef& t)
{
    QStringList names;
    for (const FieldDef& f : t.fields)
        names << ServerStore::quoteName(f.name);
    return names.join(QStringLiteral(", "));
}

// Turns a parse failure into a StoreError with the parser's message, so the caller gets either an
// address or an exception.
ServerAddress serverAddress(const QString& text)
{
    QString error;
    const std::optional<ServerAddress> a = parseServerAddress(text, &error);
    if (!a)
        throw StoreError(error);
    return *a;
}

// ---------------------------------------------------------------- COPY's text format

void appendEscaped(QByteArray& out, const QByteArray& utf8)
{
    // Works byte by byte: in UTF-8 the bytes of a multi-byte character are all 0x80 or above, so
    // none is mistaken for a backslash, tab or line end. With these escaped, a raw tab can only
    // separate fields and a raw newline can only end a row.
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// A value as COPY's text format writes it (null as \N).
void appendCopyValue(QByteArray& out, const QVariant& v)
{
    // Written without escaping, while a text that reads \N gets its backslash doubled by the
    // default branch, so the two stay apart. An empty string adds nothing and gives an empty
    // field, which is not null.
    if (!v.isValid() || v.isNull()) {
        out += "\\N";
        return;
    }
    // The type of the value decides the form, not the type of the column. Types without a case of
    // their own go out as escaped text.
    switch (v.typeId()) {
    case QMetaType::Bool:
        // A flag is 0 or 1 on the server as in the folder (see serverColumnDefinition).
        out += v.toBool() ? '1' : '0';
        return;
    case QMetaType::QDate:
        out += v.toDate().toString(Qt::ISODate).toLatin1();
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
        out += QByteArray::number(v.toLongLong());
        return;
    case QMetaType::Double: {
        // 17 significant digits are enough to read the same double back: 0.1 goes out as
        // 0.10000000000000001. The special values use the words that fromCopyText looks for.
        const double d = v.toDouble();
        if (std::isnan(d))
            out += "NaN";
        else if (std::isinf(d))
            out += d > 0 ? "Infinity" : "-Infinity";
        else
            out += QByteArray::number(d, 'g', 17);
        return;
    }
    case QMetaType::QByteArray:
        // The literal is two backslashes and an x. COPY removes one level of escaping, which
        // leaves \x, the mark of the hex form of bytea: the bytes 01 FF are written as \\x01ff.
        out += "\\\\x" + v.toByteArray().toHex();
        return;
    default:
        appendEscaped(out, v.toString().toUtf8());
    }
}

// Undoes the escapes of COPY's text format in one pass. The result is never longer than the input,
// so `n` bytes are enough to reserve.
QByteArray unescaped(const char* p, int n)
{
    QByteArray out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (p[i] != '\\' || i + 1 >= n) {
            out += p[i];
            continue;
        }
        const char c = p[++i];
        switch (c) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        case 'x': {
            // Takes up to two hex digits: \x41 gives 4 * 16 + 1 = 65, the letter A. With no digit
            // after it, the x stands for itself.
            int v = 0, k = 0;
            while (k < 2 && i + 1 < n && std::isxdigit(static_cast<unsigned char>(p[i + 1]))) {
                v = v * 16 + QByteArray(1, p[++i]).toInt(nullptr, 16);
                ++k;
            }
            out += k ? char(v) : 'x';
            break;
        }
        default:
            // Takes up to three octal digits, the first being already in `c`: \101 gives (1 * 8 +
            // 0) * 8 + 1 = 65. Any other character stands for itself, which is also how a doubled
            // backslash becomes one.
            if (c >= '0' && c <= '7') {
                int v = c - '0', k = 1;
                while (k < 3 && i + 1 < n && p[i + 1] >= '0' && p[i + 1] <= '7') {
                    v = v * 8 + (p[++i] - '0');
                    ++k;
                }
                out += char(v);
            } else {
                out += c;
            }
        }
    }
    return out;
}

// A value of COPY's text format as the folder catalogue stores it.
QVariant fromCopyText(const FieldDef& f, const char* p, int n)
{
    // Tested on the raw bytes, before unescaping: a text that reads \N arrives with its backslash
    // doubled, so it is three bytes long and does not match.
    if (n == 2 && p[0] == '\\' && p[1] == 'N')
        return QVariant();
    const QByteArray text = unescaped(p, n);
    switch (f.type) {
    case FieldType::AutoInc:
    case FieldType::Int: {
        // A value that does not parse is kept as text, not turned into 0; dates below are treated
        // the same way.
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(QString::fromUtf8(text));
    }
    case FieldType::Float:
        if (text == "NaN")
            return QVariant(std::nan(""));
        if (text == "Infinity" || text == "-Infinity")
            return QVariant(text.startsWith('-') ? -HUGE_VAL : HUGE_VAL);
        return QVariant(text.toDouble());
    case FieldType::Date: {
        const QDate d = QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant(QString::fromUtf8(text));
    }
    case FieldType::Boolean:
        return QVariant(text == "1" || text == "t");
    case FieldType::Blob:
        // After unescaping the text is \x followed by hex digits; mid(2) drops the mark.
        return QVariant(QByteArray::fromHex(text.mid(2)));
    default:
        return QVariant(QString::fromUtf8(text));
    }
}

// ---------------------------------------------------------------- sources

class Source
{
public:
    virtual ~Source() = default;
    // Has to see the same state as read, because copyCatalogue asks for it after the rows have
    // gone over and compares it with the target's count.
    virtual qint64 count(const TableDef& t) = 0;
    // Calls `row` once for each record, with the values in field order. Both sources below reuse
    // one Row for the whole table, so a receiver must take what it needs before it returns.
    virtual void read(const TableDef& t, const RowSink& row) = 0;
};

// A folder's catalogue, read in one read transaction: one state of it throughout.
class FolderSource : public Source
{
public:
    explicit FolderSource(const QString& folder) : m_store(QStringLiteral("Masolas"))
    {
        m_store.open(folder);
        // Every table and field of the schema must be there, names compared without regard to
        // case, since the later SELECTs name them all. The first table that falls short ends the
        // copy, and the message lists its missing fields.
        for (const TableDef& t : catalogueSchema()) {
            const QString table = m_store.resolveTable(t.name);
            QStringList missing;
            if (!table.isEmpty()) {
                const QStringList have = m_store.fieldNames(table);
                for (const FieldDef& f : t.fields)
                    if (!have.contains(f.name, Qt::CaseInsensitive))
                        missing << f.name;
            }
            if (table.isEmpty() || !missing.isEmpty())
                throw StoreError(
                    QStringLiteral("A(z) %1 katalógus régebbi szerkezetű (hiányzik: %2): előbb a „tekavo "
                                   "upgrade” parancs hozza a mostani alakjára.")
                        .arg(native(folder), table.isEmpty() ? t.name
                                                             : t.name + QLatin1Char('.') +
                                                                   missing.join(QStringLiteral(", "))));
        }
        // In SQLite a plain BEGIN does not start reading yet; the first SELECT does. The count
        // over sqlite_master is there for that, so the reads and counts that follow share the
        // state of this moment.
        m_store.exec(QStringLiteral("BEGIN"));
        Statement(m_store, QStringLiteral("SELECT count(*) FROM sqlite_master")).step();
    }
    ~FolderSource() override
    {
        // The destructor may run while another exception is on its way, and a second one would end
        // the program. The source has written nothing, so a failed rollback loses nothing.
        try {
            m_store.rollback();
        } catch (...) {
        }
    }
    qint64 count(const TableDef& t) override
    {
        Statement s(m_store, QStringLiteral("SELECT count(*) FROM %1").arg(sqliteName(t.name)));
        s.step();
        return s.int64(0);
    }
    void read(const TableDef& t, const RowSink& sink) override
    {
        Statement s(m_store, QStringLiteral("SELECT %1 FROM %2").arg(columnList(t), sqliteName(t.name)));
        Row row(t.fields.size());
        while (s.step()) {
            for (int i = 0; i < t.fields.size(); ++i)
                row[i] = fromStorage(t.fields.at(i).type, s.rawValue(i));
            sink(row);
        }
    }

private:
    Store m_store;
};

// Whether a server database holds any of the schema's tables; `present` gets their names.
bool serverHoldsCatalogue(ServerStore& server, QStringList* present)
{
    // The server's names are compared with the lower-case form, but `present` gets the schema's
    // spelling, so a caller can look up t.name in it directly.
    const QStringList tables = server.tables();
    QStringList have;
    for (const TableDef& t : catalogueSchema())
        if (tables.contains(t.name.toLower()))
            have << t.name;
    if (present)
        *present = have;
    return !have.isEmpty();
}

// A server's catalogue, read in one snapshot.
class ServerSource : public Source
{
public:
    explicit ServerSource(const ServerAddress& address)
    {
        m_server.open(address);
        // Under REPEATABLE READ the whole transaction sees one snapshot, so the counts taken at
        // the end agree with the rows read earlier even if other clients write meanwhile. SET
        // LOCAL lasts until the transaction ends, so it has to come after begin.
        m_server.begin(QStringLiteral("ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        // A table that another client holds exclusively (a maintenance run, a schema change)
        // is waited for this long, then the copy gives up with a clear message.
        m_server.exec(QStringLiteral("SET LOCAL lock_timeout = '30s'"));
        QStringList present;
        if (!serverHoldsCatalogue(m_server, &present))
            throw StoreError(QStringLiteral("A kiszolgáló adatbázisa nem tartalmaz katalógust: %1")
                                 .arg(address.displayText()),
                             StoreError::NotFound);
        // An incomplete catalogue is refused before any row is read. Only a database with none of
        // the tables is reported as NotFound.
        if (present.size() != catalogueSchema().size()) {
            QStringList missing;
            for (const TableDef& t : catalogueSchema())
                if (!present.contains(t.name))
                    missing << t.name;
            throw StoreError(QStringLiteral("A kiszolgálón levő katalógus hiányos (nincs meg: %1): %2")
                                 .arg(missing.join(QStringLiteral(", ")), address.displayText()));
        }
    }
    ~ServerSource() override { m_server.rollback(); }
    qint64 count(const TableDef& t) override
    {
        return m_server.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(ServerStore::quoteName(t.name)))
            .toLongLong();
    }
    void read(const TableDef& t, const RowSink& sink) override
    {
        Row row(t.fields.size());
        const int fields = int(t.fields.size());
        m_server.copyOut(
            QStringLiteral("COPY %1 (%2) TO STDOUT").arg(ServerStore::quoteName(t.name), columnList(t)),
            [&](const char* line, int size) {
                int start = 0, field = 0;
                // Splits at raw tabs. The loop runs up to i == size because the last field has no
                // tab after it: for 1, tab, abc (size 5) the fields are the bytes 0 to 1 and 2 to
                // 5. An empty line counts as one empty field.
                for (int i = 0; i <= size && field < fields; ++i) {
                    if (i == size || line[i] == '\t') {
                        row[field] = fromCopyText(t.fields.at(field), line + start, i - start);
                        ++field;
                        start = i + 1;
                    }
                }
                // Checked before the row is passed on: the Row is reused, so the fields not
                // reached would still hold the values of the record before.
                if (field != fields)
                    throw StoreError(
                        QStringLiteral("A kiszolgáló a(z) %1 tábla egy sorát hiányosan küldte.").arg(t.name));
                sink(row);
            });
    }

private:
    ServerStore m_server;
};

// ---------------------------------------------------------------- targets

class Target
{
public:
    virtual ~Target() = default;
    // Writes the table's rows; returns how many.
    virtual qint64 write(const TableDef& t, Source& source) = 0;
    // After the rows: what follows from them (indexes, the next keys).
    virtual void finishTables() = 0;
    // Asked before commit through the connection that wrote the rows, so the uncommitted ones are
    // counted.
    virtual qint64 count(const TableDef& t) = 0;
    // Keeps what was written.
    virtual void commit() = 0;
    // Takes away everything written; never throws.
    virtual void abandon() noexcept = 0;
};

// A new catalogue file in the target folder, built as "tekavo.db.new" and named
// "tekavo.db" only when complete: a copy killed half way leaves no catalogue, and the
// store takes the unfinished file away as a leftover.
class FolderTarget : public Target
{
public:
    explicit FolderTarget(const QString& folder) : m_folder(folder), m_store(QStringLiteral("MasolasCel"))
    {
        // Both refusals come before makeFolders, so at that point nothing has been created.
        const Store::FolderState state = Store::folderState(folder);
        if (state == Store::FolderState::Catalogue)
            throw StoreError(QStringLiteral("A célmappában már van katalógus: %1\nA másolás nem írt semmit.")
                                 .arg(native(folder)));
        if (state == Store::FolderState::Foreign)
            throw StoreError(
                QStringLiteral(
                    "A célmappa nem üres, és nem tartalmaz katalógust: %1\nA másolás nem írt semmit.")
                    .arg(native(folder)));
        // Remembers which folders were made here, so that a later failure hands only these to
        // removeCreatedFolders and leaves folders that existed before.
        m_created = makeFolders(folder);
        // False is taken to mean that another program is building a catalogue here right now; the
        // Busy kind lets the caller tell this from a lasting refusal.
        if (!Store::removeLeftovers(folder)) {
            removeCreatedFolders(m_created);
            throw StoreError(
                QStringLiteral("Egy másik program éppen most hoz létre katalógust ebben a mappában: "
                               "%1\nVárjon egy kicsit, majd próbálja újra.")
                    .arg(native(folder)),
                StoreError::Busy);
        }
        m_file = QDir(folder).filePath(catalogueFileName() + QStringLiteral(".new"));
        // When a constructor throws, copyCatalogue has no target to abandon yet, so the folders
        // are given back here.
        try {
            m_store.buildNew(m_file);
        } catch (...) {
            removeCreatedFolders(m_created);
            throw;
        }
    }
    qint64 write(const TableDef& t, Source& source) override
    {
        QStringList marks;
        // SQLite numbers its parameters from 1: three fields give ?1, ?2, ?3, which the bind(i +
        // 1, ...) below matches.
        for (int i = 1; i <= t.fields.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        Statement insert(m_store,
                         QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(sqliteName(t.name), columnList(t), marks.join(QStringLiteral(", "))));
        qint64 rows = 0;
        source.read(t, [&](const Row& row) {
            for (int i = 0; i < row.size(); ++i)
                insert.bind(i + 1, row.at(i));
            insert.step();
            // The statement is prepared once per table and used for every row. SQLite takes new
            // bindings only after a reset.
            insert.reset();
            ++rows;
        });
        return rows;
    }
    void finishTables() override {} // the indexes were made with the tables; keys follow the rows
    qint64 count(const TableDef& t) override
    {
        Statement s(m_store, QStringLiteral("SELECT count(*) FROM %1").arg(sqliteName(t.name)));
        s.step();
        return s.int64(0);
    }
    void commit() override
    {
        // The order matters: the commit and close complete the file, the sync puts it on disk, and
        // only then does it get the catalogue's name. A failure at any step throws, and
        // copyCatalogue then calls abandon, which removes the file.
        m_store.commit();
        m_store.close();
#ifdef Q_OS_UNIX
        // On disk before it takes the catalogue's name.
        QFile built(m_file);
        if (!built.open(QIODevice::ReadWrite) || ::fsync(built.handle()) != 0)
            throw StoreError(QStringLiteral("Az új katalógus nem írható lemezre: %1").arg(native(m_file)));
        built.close();
#endif
        const QString target = QDir(m_folder).filePath(catalogueFileName());
        // QFile::rename does not overwrite, so a catalogue that has appeared under this name in
        // the meantime stays untouched and the copy fails.
        if (QFileInfo::exists(target) || !QFile::rename(m_file, target))
            throw StoreError(QStringLiteral("Az új katalógus nem tehető a helyére: %1").arg(native(target)));
    }
    void abandon() noexcept override
    {
        // Closed first, because Windows does not delete a file that is open. The second file name
        // is that of SQLite's rollback journal, which an interrupted transaction can leave beside
        // the database.
        m_store.close();
        QFile::remove(m_file);
        QFile::remove(m_file + QStringLiteral("-journal"));
        removeCreatedFolders(m_created);
    }

private:
    QString m_folder;
    QString m_file;
    QStringList m_created;
    Store m_store;
};

// The catalogue's tables in a server database that holds none yet, made and filled in
// one transaction: until it is committed no other connection sees any of it.
class ServerTarget : public Target
{
public:
    explicit ServerTarget(const ServerAddress& address)
    {
        m_server.open(address);
        m_server.checkCatalogueServer();
        m_server.begin();
        // As with the folder target, a constructor that throws leaves nothing for copyCatalogue to
        // abandon, so it rolls back itself.
        try {
            // Two copies into the same database at once: the second waits here, then finds
            // the first one's tables and is refused.
            m_server.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('tekavo-katalogus'))"));
            QStringList present;
            if (serverHoldsCatalogue(m_server, &present)) {
                // Empty when the whole catalogue is there; otherwise the message names the tables
                // that were found.
                const QString part =
                    present.size() == catalogueSchema().size()
                        ? QString()
                        : QStringLiteral(" (vagy egy része: %1)").arg(present.join(QStringLiteral(", ")));
                throw StoreError(
                    QStringLiteral("A céladatbázisban már van katalógus%1: %2\nA másolás nem írt semmit.")
                        .arg(part, address.displayText()));
            }
            m_server.ensureHungarianCollation();
            for (const TableDef& t : catalogueSchema())
                m_server.exec(serverCreateTable(t));
        } catch (...) {
            m_server.rollback();
            throw;
        }
    }
    qint64 write(const TableDef& t, Source& source) override
    {
        // Until endCopyIn this connection takes nothing but copy data. Reading goes on meanwhile
        // because the source has a connection of its own.
        m_server.beginCopyIn(
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(ServerStore::quoteName(t.name), columnList(t)));
        qint64 rows = 0;
        QByteArray line;
        source.read(t, [&](const Row& row) {
            // One buffer serves all rows. A tab goes before each value but the first, and a
            // newline ends the row.
            line.clear();
            for (int i = 0; i < row.size(); ++i) {
                if (i)
                    line += '\t';
                appendCopyValue(line, row.at(i));
            }
            line += '\n';
            m_server.putCopyData(line);
            ++rows;
        });
        m_server.endCopyIn();
        return rows;
    }
    void finishTables() override
    {
        // Indexes after the rows: built once instead of row by row.
        for (const TableDef& t : catalogueSchema())
            for (const QString& s : serverCreateIndexes(t))
                m_server.exec(s);
        // New keys continue after the largest copied one.
        for (const TableDef& t : catalogueSchema()) {
            // Tables without an identity field have no sequence to move on and are skipped.
            const QString key = serverIdentityField(t);
            if (key.isEmpty())
                continue;
            // The copied keys do not advance the sequence, so it is set here. The third argument
            // of setval tells whether the value is already used: with 42 as the largest key the
            // next is 43, while an empty table gives 1 and false, so the next key is 1. The table
            // name is quoted inside its parameter because pg_get_serial_sequence parses it as an
            // identifier; the column name is taken literally.
            m_server.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence($1, $2), "
                                         "coalesce((SELECT max(%1) FROM %2), 1), "
                                         "(SELECT max(%1) FROM %2) IS NOT NULL)")
                              .arg(ServerStore::quoteName(key), ServerStore::quoteName(t.name)),
                          {ServerStore::quoteName(t.name), key});
        }
        ensureServerCatalogueObjects(m_server);
    }
    qint64 count(const TableDef& t) override
    {
        return m_server.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(ServerStore::quoteName(t.name)))
            .toLongLong();
    }
    void commit() override { m_server.commit(); }
    void abandon() noexcept override { m_server.rollback(); }

private:
    ServerStore m_server;
};

std::unique_ptr<Source> openSource(const QString& from)
{
    // Text that is not recognised as a server address is taken as a folder path, here and in
    // openTarget.
    if (isServerAddress(from))
        return std::make_unique<ServerSource>(serverAddress(from));
    return std::make_unique<FolderSource>(from);
}

std::unique_ptr<Target> openTarget(const QString& to)
{
    if (isServerAddress(to))
        return std::make_unique<ServerTarget>(serverAddress(to));
    return std::make_unique<FolderTarget>(to);
}

} // namespace

QList<CopiedTable> copyCatalogue(const QString& from, const QString& to, const CopyProgress& progress)
{
    if (isServerAddress(to))
        serverAddress(to); // a wrong address is told before the source is opened
    // Opened before the target: if the source is missing or incomplete, no folder or table has
    // been made at the other end.
    std::unique_ptr<Source> source = openSource(from);
    std::unique_ptr<Target> target = openTarget(to);
    QList<CopiedTable> counts;
    try {
        for (const TableDef& t : catalogueSchema()) {
            const qint64 rows = target->write(t, *source);
            // Reported after each table, before the counts are compared and anything is committed,
            // so the copy can still be taken back afterwards.
            if (progress)
                progress(t.name, rows);
        }
        target->finishTables();
        // Differences are gathered over all tables before throwing, so the message names each
        // differing table and the exception carries the counts of the whole schema.
        QStringList differing;
        for (const TableDef& t : catalogueSchema()) {
            const CopiedTable c{t.name, source->count(t), target->count(t)};
            if (c.sourceRows != c.targetRows)
                differing << QStringLiteral("%1 (%2 / %3)").arg(t.name).arg(c.sourceRows).arg(c.targetRows);
            counts << c;
        }
        if (!differing.isEmpty())
            throw CopyCountMismatch(
                QStringLiteral("A két oldal sorainak száma eltér (forrás / cél): %1\nA másolás "
                               "nem maradt meg.")
                    .arg(differing.join(QStringLiteral(", "))),
                counts);
        // Inside the try, so a commit that fails is abandoned as well.
        target->commit();
    } catch (...) {
        // abandon is noexcept, so the exception that stopped the copy is the one that reaches the
        // caller.
        target->abandon();
        throw;
    }
    return counts;
}

} // namespace tekavo
