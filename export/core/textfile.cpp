#include "textfile.h"

#include "storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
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

void WriteCp1250Lines(const QString& path, const QStringList& lines, bool createFolder)
{
    if (path.trimmed().isEmpty())
        throw StoreError(QStringLiteral("Nincs megadva a file neve."));
    const QFileInfo info(path);
    if (createFolder && !info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
        throw StoreError(QStringLiteral("A mappa nem hozható létre: %1")
                             .arg(QDir::toNativeSeparators(info.absolutePath())));
    QStringEncoder enc("windows-1250");
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString& l : lines)
        size += l.size() + 2;
    bytes.reserve(size);
    for (const QString& l : lines) {
        bytes += enc(l);
        bytes += "\r\n";
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw StoreError(QStringLiteral("A file nem írható: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw StoreError(QStringLiteral("A file írása nem sikerült: %1 (%2)")
                             .arg(QDir::toNativeSeparators(path), f.errorString()));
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
