#include "store/queryhelpers.h"

#include "store/dataset.h"
#include "store/store.h"

namespace tekavo {

void ExecSql(Query& qryTmp, const QString& sql)
{
    qryTmp.close();
    qryTmp.setSql(sql);
    qryTmp.execSql();
}

namespace {

QVariant firstValue(Query& qryTmp, const QString& sql)
{
    qryTmp.close();
    qryTmp.setSql(sql);
    qryTmp.open();
    QVariant v;
    if (!qryTmp.isEmpty() && !qryTmp.fields().isEmpty())
        v = qryTmp.value(0);
    qryTmp.close();
    return v;
}

} // namespace

int QueryInt(Query& qryTmp, const QString& sql, int defaultValue)
{
    const QVariant v = firstValue(qryTmp, sql);
    return v.isNull() ? defaultValue : v.toInt();
}

QString QueryStr(Query& qryTmp, const QString& sql, const QString& defaultValue)
{
    const QVariant v = firstValue(qryTmp, sql);
    return v.isNull() ? defaultValue : v.toString();
}

QString RecordPosText(const Dataset& dataset)
{
    return QString::number(dataset.recordCount()) + QStringLiteral(": ") + QString::number(dataset.recNo());
}

void TouchUpSchema(Query& qryTmp)
{
    Store& store = *qryTmp.store();
    bool hasIsbn = false;
    for (const QString& f : store.fieldNames(QStringLiteral("konyv")))
        hasIsbn = hasIsbn || f.compare(QLatin1String("isbn"), Qt::CaseInsensitive) == 0;
    if (!hasIsbn)
        ExecSql(qryTmp, QStringLiteral("ALTER TABLE konyv ADD isbn CHAR(15);"));

    bool hasKind = false;
    for (const QString& f : store.fieldNames(QStringLiteral("tipus")))
        hasKind = hasKind || f.compare(QLatin1String("altipus"), Qt::CaseInsensitive) == 0;
    if (hasKind)
        return;
    static const char* steps[] = {
        "ALTER TABLE tipus ADD altipus INT;",
        "CREATE TABLE altipus (altipus INT, altipus_nev CHAR(15), PRIMARY KEY (altipus));",
        "INSERT INTO altipus VALUES (1, 'Könyv');",
        "INSERT INTO altipus VALUES (2, 'Zene');",
        "INSERT INTO altipus VALUES (3, 'Film');",
        "INSERT INTO altipus VALUES (4, 'Szoftver');",
        "INSERT INTO altipus VALUES (5, 'Kotta');",
        "UPDATE tipus SET altipus = 1;",
        "UPDATE tipus SET altipus = 1 WHERE tipus = 1;",
        "UPDATE tipus SET altipus = 4 WHERE tipus = 2;",
        "UPDATE tipus SET altipus = 2 WHERE tipus = 3;",
        "UPDATE tipus SET altipus = 3 WHERE tipus = 4;",
        "UPDATE tipus SET altipus = 2 WHERE tipus = 5;",
        "UPDATE tipus SET altipus = 3 WHERE tipus = 6;",
        "UPDATE tipus SET altipus = 2 WHERE tipus = 7;",
        "UPDATE tipus SET altipus = 3 WHERE tipus = 8;",
        "UPDATE tipus SET altipus = 5 WHERE tipus = 9;",
    };
    for (const char* s : steps)
        ExecSql(qryTmp, QString::fromUtf8(s));
}

} // namespace tekavo
