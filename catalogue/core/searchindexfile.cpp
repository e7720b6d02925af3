// The search texts and the orders kept in a file between runs, so that a start on an
// unchanged catalogue has them at once instead of reading every item again.
#include "catalogue/core/searchindexdata.h"

#include "store/contentversion.h"
#include "store/rowreader.h"
#include "store/serveraddress.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace tekavo::searchindexdata {

namespace {

// Serializes the index into one binary file and reads it back. saveIndexFile drops surplus files,
// then streams every vector through Writer as a length and raw bytes; loadIndexFile takes them
// through Reader in the same order, so the two sequences must change together. A header with
// format number and content version rejects a stale file before the large vectors are read.
// consistent then checks sizes and places, and the caller's pointers are set after that.
constexpr char Magic[8] = {'T', 'K', 'V', 'K', 'E', 'R', 'E', 'S'};
// The loader accepts this number alone, so a change in the order, width or meaning of what is
// written needs a new one.
constexpr quint32 FormatVersion = 4;
constexpr int KeptFiles = 4; // files of other catalogues (or folders) kept beside this one

// Errors stick: after a failed write the later calls do nothing, so saveIndexFile asks ok() once
// at the end.
class Writer
{
public:
    explicit Writer(QIODevice& f) : m_f(f) {}
    bool ok() const { return m_ok; }
    void raw(const void* p, qint64 n)
    {
        const char* c = static_cast<const char*>(p);
        while (m_ok && n > 0) {
            // At most 64 MiB go in one call, and the loop carries on after a partial write: 200
            // MiB take at least four calls.
            const qint64 w = m_f.write(c, std::min<qint64>(n, qint64(1) << 26));
            if (w <= 0)
                m_ok = false;
            c += w;
            n -= w;
        }
    }
    void u64(quint64 v) { raw(&v, sizeof v); }
    void bytes(const QByteArray& b)
    {
        u64(quint64(b.size()));
        raw(b.constData(), b.size());
    }
    // Elements go out as they lie in memory, so T must be a plain number type; the bytes follow
    // the machine's own byte order.
    template <class T> void vec(const std::vector<T>& v)
    {
        u64(v.size());
        raw(v.data(), qint64(v.size() * sizeof(T)));
    }
    void str(const std::string& s)
    {
        u64(s.size());
        raw(s.data(), qint64(s.size()));
    }

private:
    QIODevice& m_f;
    bool m_ok = true;
};

// Mirrors Writer and keeps count of the bytes left. After the first failure reads do nothing and
// u64 gives 0, so callers may read on and test ok() later.
class Reader
{
public:
    explicit Reader(QFile& f) : m_f(f), m_left(f.size()) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_left == 0; }
    void raw(void* p, qint64 n)
    {
        if (!m_ok || n > m_left) {
            m_ok = false;
            return;
        }
        char* c = static_cast<char*>(p);
        while (m_ok && n > 0) {
            const qint64 r = m_f.read(c, std::min<qint64>(n, qint64(1) << 26));
            if (r <= 0)
                m_ok = false;
            c += r;
            n -= r;
            m_left -= r;
        }
    }
    quint64 u64()
    {
        quint64 v = 0;
        raw(&v, sizeof v);
        return v;
    }
    // A count of items of the given size that the rest of the file can hold.
    bool count(quint64& n, size_t itemSize)
    {
        n = u64();
        // Dividing the bytes left, rather than multiplying n, cannot overflow. With 100 bytes left
        // and 4-byte items, 25 passes and 26 fails, so a damaged length is refused before a vector
        // is resized to it.
        m_ok = m_ok && n <= quint64(m_left) / std::max<size_t>(itemSize, 1);
        return m_ok;
    }
    QByteArray bytes()
    {
        quint64 n = 0;
        if (!count(n, 1))
            return {};
        QByteArray b(qsizetype(n), '\0');
        raw(b.data(), qint64(n));
        return b;
    }
    template <class T> void vec(std::vector<T>& v)
    {
        quint64 n = 0;
        if (!count(n, sizeof(T)))
            return;
        v.resize(size_t(n));
        raw(v.data(), qint64(n * sizeof(T)));
    }
    void str(std::string& s)
    {
        quint64 n = 0;
        if (!count(n, 1))
            return;
        s.resize(size_t(n));
        raw(s.data(), qint64(n));
    }

private:
    QFile& m_f;
    qint64 m_left;
    bool m_ok = true;
};

// What the file must have been made from: the catalogue's content as it is now and the
// text rules (upper-casing and collation) of this program.
QByteArray fullVersion(const QByteArray& contentVersion)
{
    return contentVersion + '\n' + textRulesVersion();
}

// True for an empty list, as for a view without rows.
bool rowsBelow(const std::vector<uint32_t>& rows, size_t n)
{
    return std::all_of(rows.begin(), rows.end(), [n](uint32_t r) { return r < n; });
}

// Sizes and places that the index reads by without checking: a damaged file is refused.
bool consistent(const Data& d, const Orders& o)
{
    const size_t n = d.rows();
    // The order matters: start must be known to have n + 1 entries before back() is called, which
    // also covers an index of no rows.
    if (d.types.size() != n || d.flags.size() != n || d.nulls.size() != n || d.start.size() != n + 1 ||
        d.firstLen.size() != n || d.lastLen.size() != n || d.start.back() + ArenaPadding > d.arena.size() ||
        d.letters[0].size() != n || d.letters[1].size() != n ||
        d.irregularStart.size() != d.irregularRows.size() * (FieldCount + 1) ||
        !std::is_sorted(d.rowids.begin(), d.rowids.end()))
        return false;
    // Every row holds at least a separator after each field, inside the texts; its first
    // and last field fit in it.
    size_t irregular = 0;
    for (size_t r = 0; r < n; ++r) {
        // Six empty fields still take six separators, so no row is shorter than 6 bytes; this also
        // makes the starts ascend.
        if (d.start[r + 1] < d.start[r] + FieldCount)
            return false;
        // The 2 counts the separators of the first and last field. Lengths 5 and 4 need 11 bytes,
        // so a row of 10 is refused; Data::run would otherwise subtract past zero and return a
        // huge length.
        if (d.flags[r] & Irregular)
            ++irregular;
        else if (size_t(d.firstLen[r]) + d.lastLen[r] + 2 > d.start[r + 1] - d.start[r])
            return false;
    }
    // Data::irregularIndex finds a row by binary search, which needs the list sorted.
    if (irregular != d.irregularRows.size() ||
        !std::is_sorted(d.irregularRows.begin(), d.irregularRows.end()))
        return false;
    for (size_t i = 0; i < d.irregularRows.size(); ++i) {
        const uint32_t r = d.irregularRows[i];
        if (r >= n || !(d.flags[r] & Irregular))
            return false;
        // Seven places for each irregular row: six field starts and the row's end. They must rise
        // strictly, because each field owns at least its separator and Data::run subtracts one for
        // it.
        const uint32_t* place = &d.irregularStart[i * (FieldCount + 1)];
        if (place[0] != d.start[r] || place[FieldCount] != d.start[r + 1])
            return false;
        for (int f = 1; f <= FieldCount; ++f)
            if (place[f] <= place[f - 1])
                return false;
    }
    for (const auto& rows : d.viewRows)
        if (!rowsBelow(rows, n))
            return false;
    if (o.fields.size() != o.ranks.size())
        return false;
    // Ranks reads wide whenever it is not empty, so just one of the two vectors may be filled.
    auto fits = [n](const Ranks& r) { return r.size() == n && (r.wide.empty() || r.narrow.empty()); };
    if (!std::all_of(o.ranks.begin(), o.ranks.end(), fits) || (o.hasKind && !fits(o.kindRank)) ||
        (o.hasAz && !o.azIsRowid && o.az.size() != n))
        return false;
    // Data is laid out per view: each key-ordered list must be as long as the view's own list of
    // rows.
    if (!o.rowsInAzOrder)
        for (int v = 0; v < 10; ++v)
            if (o.byAz[v].size() != d.viewRows[v].size() || !rowsBelow(o.byAz[v], n))
                return false;
    return true;
}

} // namespace

QString indexFileName(const QString& folder, const QString& catalogue)
{
    // A server's catalogue is named by its address, a folder's by its file.
    const QString path =
        isServerAddress(catalogue) ? catalogue.trimmed() : QFileInfo(catalogue).absoluteFilePath();
    // Sixteen hex digits keep 64 bits of the hash. The name made here must go on matching the
    // kereses-*.idx pattern by which saveIndexFile finds old files.
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QDir(folder).filePath(QStringLiteral("kereses-") + QString::fromLatin1(hash) +
                                 QStringLiteral(".idx"));
}

bool saveIndexFile(const QString& file, const QByteArray& contentVersion, const Data& d, const Orders& o)
{
    // An empty version could not tell one content from another, so nothing is written;
    // loadIndexFile refuses it likewise.
    if (contentVersion.isEmpty())
        return false;
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // Files of other catalogues beyond a few go, the least recently written first.
    QFileInfoList others =
        QDir(info.absolutePath()).entryInfoList({QStringLiteral("kereses-*.idx")}, QDir::Files, QDir::Time);
    // The file about to be written is taken out first, so it neither counts among the kept ones
    // nor gets removed. The list runs newest first: of six others, indexes 4 and 5 go.
    others.erase(std::remove_if(others.begin(), others.end(),
                                [&](const QFileInfo& f) { return f.fileName() == info.fileName(); }),
                 others.end());
    for (qsizetype i = KeptFiles; i < others.size(); ++i)
        QFile::remove(others.at(i).absoluteFilePath());

    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed save leaves
    // the earlier file as it was.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    Writer w(f);
    w.raw(Magic, sizeof Magic);
    w.u64(FormatVersion);
    w.bytes(fullVersion(contentVersion));
    w.vec(d.rowids);
    w.vec(d.types);
    w.vec(d.flags);
    w.vec(d.nulls);
    w.str(d.arena);
    w.vec(d.start);
    w.vec(d.firstLen);
    w.vec(d.lastLen);
    w.vec(d.irregularRows);
    w.vec(d.irregularStart);
    w.vec(d.letters[0]);
    w.vec(d.letters[1]);
    for (const auto& rows : d.viewRows)
        w.vec(rows);
    w.u64(o.fields.size());
    for (size_t i = 0; i < o.fields.size(); ++i) {
        w.bytes(o.fields[i].toUtf8());
        w.vec(o.ranks[i].narrow);
        w.vec(o.ranks[i].wide);
    }
    w.u64(o.hasKind ? 1 : 0);
    w.vec(o.kindRank.narrow);
    w.vec(o.kindRank.wide);
    w.u64(o.hasAz ? 1 : 0);
    w.u64(o.azIsRowid ? 1 : 0);
    w.vec(o.az);
    w.u64(o.rowsInAzOrder ? 1 : 0);
    for (const auto& rows : o.byAz)
        w.vec(rows);
    w.raw(Magic, sizeof Magic);
    if (!w.ok()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool loadIndexFile(const QString& file, const QByteArray& contentVersion, std::shared_ptr<Data>& data,
                   std::shared_ptr<Orders>& orders, const std::atomic<bool>& cancel)
{
    if (contentVersion.isEmpty())
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    Reader r(f);
    char magic[sizeof Magic] = {};
    r.raw(magic, sizeof magic);
    // Evaluated left to right, which is also the order of the header in the file; a mismatch stops
    // before anything further is read.
    if (!r.ok() || !std::equal(magic, magic + sizeof magic, Magic) || r.u64() != FormatVersion ||
        r.bytes() != fullVersion(contentVersion) || !r.ok())
        return false;
    // Filled apart from the caller's pointers, which stay untouched on every false return.
    auto d = std::make_shared<Data>();
    auto o = std::make_shared<Orders>();
    r.vec(d->rowids);
    r.vec(d->types);
    r.vec(d->flags);
    r.vec(d->nulls);
    r.str(d->arena);
    r.vec(d->start);
    r.vec(d->firstLen);
    r.vec(d->lastLen);
    r.vec(d->irregularRows);
    r.vec(d->irregularStart);
    r.vec(d->letters[0]);
    r.vec(d->letters[1]);
    for (auto& rows : d->viewRows)
        r.vec(rows);
    if (cancel.load())
        return false;
    quint64 fields = 0;
    // A field takes at least 24 bytes, three lengths of 8, so 16 is a loose lower bound that still
    // stops an absurd count.
    if (!r.count(fields, 16))
        return false;
    for (quint64 i = 0; i < fields && r.ok(); ++i) {
        o->fields.push_back(QString::fromUtf8(r.bytes()));
        o->ranks.emplace_back();
        r.vec(o->ranks.back().narrow);
        r.vec(o->ranks.back().wide);
    }
    o->hasKind = r.u64() != 0;
    r.vec(o->kindRank.narrow);
    r.vec(o->kindRank.wide);
    o->hasAz = r.u64() != 0;
    o->azIsRowid = r.u64() != 0;
    r.vec(o->az);
    o->rowsInAzOrder = r.u64() != 0;
    for (auto& rows : o->byAz)
        r.vec(rows);
    r.raw(magic, sizeof magic);
    // The closing mark and the exact end show that reading kept in step with the file. consistent
    // comes last, as it needs all vectors filled.
    if (!r.ok() || !r.atEnd() || !std::equal(magic, magic + sizeof magic, Magic) || cancel.load() ||
        !consistent(*d, *o))
        return false;
    data = std::move(d);
    orders = std::move(o);
    return true;
}

} // namespace tekavo::searchindexdata
