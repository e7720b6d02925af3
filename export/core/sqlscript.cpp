#include "sqlscript.h"

#include "dialect.h"

namespace tekavo {

QStringList ScriptStatements(const QString& text)
{
    QStringList s = splitStatements(text);
    if (!s.isEmpty() && !s.last().trimmed().endsWith(QLatin1Char(';')))
        s.removeLast();
    return s;
}

} // namespace tekavo
