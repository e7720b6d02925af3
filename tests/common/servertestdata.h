#pragma once

// What the server tests compare and connect with: a folder catalogue's whole content, a
// server address known to be right, and a throw-away secret.
#include "store/schema.h"
#include "store/serveraddress.h"
#include "store/store.h"

#include <QMap>
#include <QUuid>
#include <QVariantList>

#include <optional>

namespace tekavo {

// Every row of every table of the schema, by key order, as typed values.
using TableRows = QList<QVariantList>;

inline QMap<QString, TableRows> folderContent(const QString& folder)
{
    Store s;
    s.open(folder);
    QMap<QString, TableRows> out;
    for (const TableDef& t : catalogueSchema()) {
        QStringList cols;
        for (const FieldDef& f : t.fields)
            cols << f.name;
        Statement q(s, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                           .arg(cols.join(QLatin1Char(',')), t.name, t.primaryKey.join(QLatin1Char(','))));
        TableRows rows;
        while (q.step()) {
            QVariantList row;
            for (int i = 0; i < t.fields.size(); ++i)
                row << fromStorage(t.fields.at(i).type, q.rawValue(i));
            rows << row;
        }
        out.insert(t.name, rows);
    }
    return out;
}

inline QString randomSecret()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// An address the test itself wrote: a mistake in it ends the test program.
inline ServerAddress address(const QString& text)
{
    QString error;
    const std::optional<ServerAddress> a = parseServerAddress(text, &error);
    if (!a)
        qFatal("hibás cím a tesztben: %s", qPrintable(error));
    return *a;
}

} // namespace tekavo
