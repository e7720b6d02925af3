#pragma once

#include <QString>

namespace tekavo {

class Dataset;
class Query;

// The short statements of the catalogue program, all on the scratch query.
// None of them catches an error: a failing statement throws StoreError.
void ExecSql(Query& qryTmp, const QString& sql);
int QueryInt(Query& qryTmp, const QString& sql, int defaultValue);
QString QueryStr(Query& qryTmp, const QString& sql, const QString& defaultValue);
// Record count, ": ", current record number ("125: 3").
QString RecordPosText(const Dataset& dataset);

} // namespace tekavo
