/*
 * Cuts SQL text into tokens without losing a character and offers helpers to join them and to step
 * over blanks and comments. tokenizeSql picks a branch by the first character, moves i past the
 * token and stores the text between start and i, so joining all tokens gives back the input
 * exactly. Nothing is rejected: an unclosed literal or comment simply runs to the end of the text.
 */
#include "store/sqltokens.h"

namespace tekavo {

QList<SqlToken> tokenizeSql(const QString& sql)
{
    QList<SqlToken> out;
    const int n = sql.size();
    int i = 0;
    // The dollar sign counts as a word character, so "$1" becomes a Word, not a Param.
    auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    while (i < n) {
        const QChar c = sql.at(i);
        const int start = i;
        SqlToken::Kind kind;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            kind = SqlToken::Space;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
                   c == QLatin1Char('[')) {
            // Only the square bracket has a different closing character; the three quote marks
            // close themselves.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n) {
                if (sql.at(i) == close) {
                    // A doubled quote is part of the text: 'it''s' stays one String token.
                    // Brackets have no such escape, so the first "]" ends the name.
                    if (close != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = c == QLatin1Char('\'') ? SqlToken::String : SqlToken::QuotedName;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The line break is left for the next Space token, so dropping the comment does not
            // glue two lines together.
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            kind = SqlToken::Comment;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            kind = SqlToken::Comment;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql.at(i + 1).isDigit())) {
            while (i < n && (sql.at(i).isDigit() || sql.at(i) == QLatin1Char('.')))
                ++i;
            if (i < n && (sql.at(i) == QLatin1Char('e') || sql.at(i) == QLatin1Char('E'))) {
                // The exponent is taken only when a digit follows: "1e-5" is one Number, while in
                // "1e" i stays on the "e" and the check below turns the whole into a Word.
                int j = i + 1;
                if (j < n && (sql.at(j) == QLatin1Char('+') || sql.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && sql.at(j).isDigit()) {
                    i = j;
                    while (i < n && sql.at(i).isDigit())
                        ++i;
                }
            }
            // A number directly followed by letters is a name such as "1a".
            if (i < n && isWordChar(sql.at(i))) {
                while (i < n && isWordChar(sql.at(i)))
                    ++i;
                kind = SqlToken::Word;
            } else {
                kind = SqlToken::Number;
            }
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            kind = SqlToken::Word;
        } else if ((c == QLatin1Char(':') || c == QLatin1Char('@')) && i + 1 < n &&
                   isWordChar(sql.at(i + 1))) {
            ++i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            kind = SqlToken::Param;
        } else {
            ++i;
            // Two-character operators stay together.
            if (i < n) {
                // i is already one past start here. For "<=" the pair matches and i moves to start
                // + 2; for "<a" it stays, and "a" begins the next token.
                const QString two = sql.mid(start, 2);
                if (two == QLatin1String("||") || two == QLatin1String("<=") || two == QLatin1String(">=") ||
                    two == QLatin1String("<>") || two == QLatin1String("!=") || two == QLatin1String("=="))
                    ++i;
            }
            kind = SqlToken::Punct;
        }
        out.append(SqlToken{kind, sql.mid(start, i - start)});
    }
    return out;
}

// Joins the tokens from `from` up to but not including `to`; a negative or too large `to` means
// the end. `from` must not be negative, and if it is not below `to` the result is empty.
QString joinTokens(const QList<SqlToken>& tokens, int from, int to)
{
    if (to < 0 || to > tokens.size())
        to = tokens.size();
    QString s;
    for (int i = from; i < to; ++i)
        s += tokens.at(i).text;
    return s;
}

// The search begins after i, so -1 finds the first solid token. A result of -1 must therefore be
// checked before it is passed in again, or the walk restarts at the beginning.
int nextSolid(const QList<SqlToken>& t, int i)
{
    for (++i; i < t.size(); ++i)
        if (t.at(i).kind != SqlToken::Space && t.at(i).kind != SqlToken::Comment)
            return i;
    return -1;
}

// The search begins before i, so t.size() finds the last solid token.
int prevSolid(const QList<SqlToken>& t, int i)
{
    for (--i; i >= 0; --i)
        if (t.at(i).kind != SqlToken::Space && t.at(i).kind != SqlToken::Comment)
            return i;
    return -1;
}

} // namespace tekavo
