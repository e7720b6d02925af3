/*
 * Runs one-off statements on a query object lent by the caller: each helper closes it, sets the
 * new text, then executes or opens it.
 */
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
    // No row and a stored NULL both arrive as a null QVariant and give the default, while a stored
    // 0 stays 0.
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

} // namespace tekavo
