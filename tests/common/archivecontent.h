#pragma once

// Reading a zip archive back in the tests, with libzip.
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <zip.h>

// Name -> contents of every entry of an archive; empty when it cannot be read (or fails
// libzip's consistency check). `methods`: each entry's compression method, in order.
inline QMap<QString, QByteArray> readArchive(const QString& path, QStringList* methods = nullptr)
{
    QMap<QString, QByteArray> out;
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.insert(QString::fromUtf8(st.name), data);
        if (methods)
            *methods << QString::number(st.comp_method);
    }
    zip_close(za);
    return out;
}
