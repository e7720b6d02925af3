#pragma once

// Reading Paradox tables: the header checks, the table as pxlib opens it, the text
// decoder and the field types and values as the catalogue stores them.

#include "store/schema.h"
#include "store/storeerror.h"

#include <QFile>
#include <QString>

#include <iconv.h>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace tekavo::paradox {

// The path as the operating system spells it, for messages.
QString native(const QString& path);
// Checks the figures of a .DB header that the reader relies on against the file itself,
// before pxlib reads it: a damaged or hostile file must neither make the reader run
// past its buffers nor spend minutes on counts that the file cannot hold.
void checkHeader(const QString& file);
QString paradoxTypeName(int type);
// The catalogue field type a Paradox field is stored as; Unknown for types the
// catalogue never used (time, timestamp and any the reader does not know).
FieldType mappedType(int paradoxType);
// A BCD field's 17 bytes as a number; false when they hold none.
bool bcdValue(const uchar* data, int decimals, double* value);

// One Paradox table opened for reading; pxlib's complaints are kept for the message.
class ParadoxTable
{
public:
    explicit ParadoxTable(const QString& file)
    {
        checkHeader(file);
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
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    pxdoc_t* doc() const { return m_doc; }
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
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        m_buf.resize(int(len * 4 + 16));
        char* in = const_cast<char*>(data);
        size_t inLeft = len;
        char* o = m_buf.data();
        size_t outLeft = size_t(m_buf.size());
        if (iconv(m_cd, &in, &inLeft, &o, &outLeft) == size_t(-1))
            return false;
        *out = QString::fromUtf8(m_buf.constData(), qsizetype(m_buf.size() - qsizetype(outLeft)));
        return true;
    }

private:
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
    QByteArray m_buf;
};

} // namespace tekavo::paradox
