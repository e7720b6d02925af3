#include "textfile.h"

#include "storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tekavo {

QByteArray ToCp1250(const QString& text)
{
    QStringEncoder enc("windows-1250");
    return enc(text);
}

QString FromCp1250(const QByteArray& bytes)
{
    QStringDecoder dec("windows-1250");
    return dec(bytes);
}

Cp1250Lines::Cp1250Lines() : m_enc("windows-1250") {}

void Cp1250Lines::add(const QString& line)
{
    m_bytes += m_enc(line);
    m_bytes += "\r\n";
}

void WriteFileBytes(const QString& path, const QByteArray& bytes, bool createFolder)
{
    if (path.trimmed().isEmpty())
        throw StoreError(QStringLiteral("Nincs megadva a file neve."));
    const QFileInfo info(path);
    if (createFolder && !info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
        throw StoreError(QStringLiteral("A mappa nem hozható létre: %1")
                             .arg(QDir::toNativeSeparators(info.absolutePath())));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StoreError(QStringLiteral("A file nem írható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw StoreError(QStringLiteral("A file írása nem sikerült: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
}

void WriteCp1250Lines(const QString& path, const QStringList& lines, bool createFolder)
{
    Cp1250Lines out;
    for (const QString& l : lines)
        out.add(l);
    WriteFileBytes(path, out.bytes(), createFolder);
}

QStringList ReadCp1250Lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("A file nem olvasható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    QString text = FromCp1250(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace tekavo
