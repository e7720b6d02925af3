#pragma once

#include <QList>
#include <QString>

namespace tekavo {

// A small SQL tokenizer: enough to rewrite statements without touching the
// inside of string literals, quoted names or comments.
struct SqlToken
{
    enum Kind
    {
        Space,
        Word,
        String,
        QuotedName,
        Number,
        Param,
        Punct,
        Comment
    };
    Kind kind;
    QString text;

    bool isWord(const char* w) const
    {
        return kind == Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(char c) const { return kind == Punct && text.size() == 1 && text.at(0) == QLatin1Char(c); }
};

QList<SqlToken> tokenizeSql(const QString& sql);
QString joinTokens(const QList<SqlToken>& tokens, int from = 0, int to = -1);

// Index of the next / previous token that is not blank or a comment; -1 when none.
int nextSolid(const QList<SqlToken>& t, int i);
int prevSolid(const QList<SqlToken>& t, int i);

} // namespace tekavo
