#include "maint/core/paradoxtable.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace tekavo::paradox {

namespace {

// Whether a field of the type can have that length in the record.
bool fieldLengthFits(int type, int len)
{
    switch (type) {
    case pxfAlpha:
    case pxfBytes:
        return len >= 1 && len <= 255;
    case pxfLogical:
        return len == 1;
    case pxfShort:
        return len == 2;
    case pxfDate:
    case pxfLong:
    case pxfAutoInc:
    case pxfTime:
        return len == 4;
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp:
        return len == 8;
    case pxfBCD:
        return len == 17;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
    case pxfGraphic:
    case pxfOLE:
        return len >= 11 && len <= 250; // a leader of 1 to 240 bytes and the 10-byte reference
    default:
        return len >= 1 && len <= 255; // refused by its type later, with its name
    }
}

} // namespace

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString paradoxTypeName(int type);

[[noreturn]] void damagedHeader(const QString& reason)
{
    throw StoreError(QStringLiteral("a tábla fejléce sérült: ") + reason, StoreError::Corrupt);
}

[[noreturn]] void damagedFile(const QString& reason)
{
    throw StoreError(QStringLiteral("a tábla fájlja sérült: ") + reason, StoreError::Corrupt);
}

// Checks the figures of a .DB header that the reader relies on against the file itself,
// before pxlib reads it: a damaged or hostile file must neither make the reader run
// past its buffers nor spend minutes on counts that the file cannot hold.
void checkHeader(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("a tábla fájlja nem olvasható"));
    const qint64 fileSize = f.size();
    const QByteArray head = f.read(0x800);
    if (head.size() < 0x58)
        damagedHeader(QStringLiteral("a fájl rövidebb egy Paradox tábla fejlécénél"));
    const auto* b = reinterpret_cast<const uchar*>(head.constData());
    auto u16 = [b](int at) { return int(b[at] | b[at + 1] << 8); };
    const int recordSize = u16(0x00);
    const int headerSize = u16(0x02);
    const int fileType = b[0x04];
    const int blockKb = b[0x05];
    const quint32 records =
        quint32(b[0x06]) | quint32(b[0x07]) << 8 | quint32(b[0x08]) << 16 | quint32(b[0x09]) << 24;
    const int fileBlocks = u16(0x0C);
    const int firstBlock = u16(0x0E);
    const int fieldCount = u16(0x21);
    const int keyFields = u16(0x23);
    const int version = b[0x39];
    auto u32 = [b](int at) {
        return quint32(b[at]) | quint32(b[at + 1]) << 8 | quint32(b[at + 2]) << 16 | quint32(b[at + 3]) << 24;
    };
    // Paradox 3 to 7; pxlib reads the longer header of Paradox 4 and later (5 to 12)
    // with the code page, the password mark and then the field descriptions.
    if (version < 3 || version > 12)
        damagedHeader(QStringLiteral("ismeretlen Paradox változat (%1)").arg(version));
    const bool dataHeader = version >= 5;
    // A table without a password has 0 here, or, in the longer header, a mark that
    // sends the reader to the second password field.
    quint32 encryption = u32(0x25);
    if (encryption == 0xFF00FF00u) {
        if (!dataHeader || head.size() < 0x60)
            damagedHeader(QStringLiteral("a jelszó jelzése érvénytelen"));
        encryption = u32(0x5C);
    }
    if (fileType != 0 && fileType != 2)
        damagedHeader(QStringLiteral("nem Paradox adattábla (fájltípus: %1)").arg(fileType));
    if (headerSize < 0x58 || headerSize > fileSize)
        damagedHeader(QStringLiteral("a fejléc mérete (%1 bájt) nem fér el a %2 bájtos fájlban")
                          .arg(headerSize)
                          .arg(fileSize));
    if (blockKb < 1 || blockKb > 32)
        damagedHeader(QStringLiteral("az adatblokkok mérete (%1 KB) érvénytelen").arg(blockKb));
    const qint64 blockSize = qint64(blockKb) * 0x400;
    if (recordSize < 1 || recordSize > blockSize - 6)
        damagedHeader(QStringLiteral("a rekordméret (%1 bájt) érvénytelen").arg(recordSize));
    if (fieldCount < 1 || fieldCount > 255)
        damagedHeader(QStringLiteral("a mezők száma (%1) nem 1 és 255 közötti").arg(fieldCount));
    if (keyFields > fieldCount)
        damagedHeader(QStringLiteral("a kulcsmezők száma (%1) érvénytelen").arg(keyFields));
    // The field descriptions (type and length, two bytes each) follow the header, which
    // is longer in the tables of Paradox 4 and later.
    const int infoAt = dataHeader ? 0x78 : 0x58;
    if (infoAt + 2 * fieldCount > qMin<qint64>(headerSize, head.size()))
        damagedHeader(QStringLiteral("a mezők leírása nem fér el a fejlécben"));
    int lengths = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const int type = b[infoAt + 2 * i];
        int len = b[infoAt + 2 * i + 1];
        // A BCD field's header byte holds its decimals; it always takes 17 bytes.
        if (type == pxfBCD && len <= 32)
            len = 17;
        if (!fieldLengthFits(type, len))
            damagedHeader(QStringLiteral("a(z) %1. mező hossza (%2 bájt) nem illik a típusához (%3)")
                              .arg(i + 1)
                              .arg(len)
                              .arg(paradoxTypeName(type)));
        lengths += len;
    }
    if (lengths > recordSize)
        damagedHeader(
            QStringLiteral("a rekordméret (%1 bájt) kisebb, mint a mezők hosszának összege (%2 bájt)")
                .arg(recordSize)
                .arg(lengths));
    const qint64 blocksInFile = (fileSize - headerSize) / blockSize;
    if (fileBlocks > blocksInFile)
        damagedHeader(QStringLiteral("a fejléc szerint %1 adatblokk van a fájlban, de csak %2 fér el benne")
                          .arg(fileBlocks)
                          .arg(blocksInFile));
    if (firstBlock > fileBlocks)
        damagedHeader(QStringLiteral("az első adatblokk sorszáma (%1) nagyobb a blokkok számánál (%2)")
                          .arg(firstBlock)
                          .arg(fileBlocks));
    // pxlib decrypts and walks the chain of data blocks when it opens a table, and
    // follows a chain that runs in a circle for ever: the chain is walked here first,
    // at most once through every block.
    if (encryption != 0)
        throw StoreError(QStringLiteral("a tábla jelszóval védett; a jelszót előbb le kell venni róla"));
    int steps = 0;
    for (int block = firstBlock; block != 0;) {
        if (block > fileBlocks)
            damagedFile(
                QStringLiteral("az adatblokkok láncolata a fájlon kívülre mutat (%1. blokk)").arg(block));
        if (++steps > fileBlocks)
            damagedFile(QStringLiteral("az adatblokkok láncolata körbeér"));
        uchar next[2];
        if (!f.seek(headerSize + qint64(block - 1) * blockSize) ||
            f.read(reinterpret_cast<char*>(next), 2) != 2)
            damagedFile(QStringLiteral("a(z) %1. adatblokk nem olvasható").arg(block));
        block = next[0] | next[1] << 8;
    }
    const qint64 capacity = qint64(fileBlocks) * ((blockSize - 6) / recordSize);
    if (records > quint32(capacity))
        damagedHeader(
            QStringLiteral("a fejléc szerint %1 sor van a táblában, de az adatblokkjaiban legfeljebb "
                           "%2 fér el")
                .arg(records)
                .arg(capacity));
}

QString paradoxTypeName(int type)
{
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
    const bool negative = !(data[0] & 0x80);
    if ((data[0] & 0x3F) != decimals || decimals > 32)
        return false;
    const uchar flip = negative ? 0x0F : 0x00;
    QByteArray text;
    text.reserve(36);
    if (negative)
        text.append('-');
    for (int k = 2; k < 34; ++k) {
        const uchar nibble = ((k % 2 ? data[k / 2] : data[k / 2] >> 4) & 0x0F) ^ flip;
        if (nibble > 9)
            return false;
        if (k == 34 - decimals)
            text.append('.');
        text.append(char('0' + nibble));
    }
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok;
}

} // namespace tekavo::paradox
