#include "store/serverdialect.h"

#include "store/schema.h"
#include "store/serverstore.h"
#include "store/sqltokens.h"

#include <QHash>

namespace tekavo {

QString serverRowidField(const QString& table)
{
    const TableDef* t = schemaTable(table);
    return t ? serverIdentityField(*t) : QString();
}

namespace {

bool isRowidWord(const SqlToken& t)
{
    return t.isWord("rowid") || t.isWord("_rowid_") || t.isWord("oid");
}

// The words after which a table's name (and maybe its alias) comes.
bool introducesTable(const SqlToken& t)
{
    return t.isWord("FROM") || t.isWord("JOIN") || t.isWord("UPDATE") || t.isWord("INTO");
}

bool endsTableReference(const SqlToken& t)
{
    static const char* const words[] = {"WHERE", "ON",     "USING", "JOIN",  "LEFT",   "RIGHT", "INNER",
                                        "OUTER", "CROSS",  "FULL",  "GROUP", "ORDER",  "LIMIT", "SET",
                                        "VALUES", "HAVING", "UNION", "EXCEPT", "INTERSECT", "NATURAL",
                                        "DEFAULT", "RETURNING", "SELECT", "WINDOW"};
    for (const char* w : words)
        if (t.isWord(w))
            return true;
    return false;
}

QString unquoted(const SqlToken& t)
{
    if (t.kind == SqlToken::QuotedName && t.text.size() >= 2)
        return t.text.mid(1, t.text.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return t.text;
}

// The tables a statement names, by the name or alias it refers to them with (lower case).
QHash<QString, QString> tableReferences(const QList<SqlToken>& t, QStringList* tablesInOrder)
{
    QHash<QString, QString> refs;
    for (int i = 0; i < t.size(); ++i) {
        if (!introducesTable(t.at(i)))
            continue;
        int j = nextSolid(t, i);
        // A list "FROM a x, b y" names several.
        while (j >= 0 && (t.at(j).kind == SqlToken::Word || t.at(j).kind == SqlToken::QuotedName) &&
               !endsTableReference(t.at(j))) {
            const QString table = unquoted(t.at(j)).toLower();
            // "schema.table": the last part names the table.
            int k = nextSolid(t, j);
            QString name = table;
            if (k >= 0 && t.at(k).isPunct('.')) {
                const int m = nextSolid(t, k);
                if (m < 0)
                    break;
                name = unquoted(t.at(m)).toLower();
                k = nextSolid(t, m);
            }
            refs.insert(name, name);
            if (tablesInOrder && !tablesInOrder->contains(name))
                tablesInOrder->append(name);
            if (k >= 0 && t.at(k).isWord("AS"))
                k = nextSolid(t, k);
            if (k >= 0 && (t.at(k).kind == SqlToken::Word || t.at(k).kind == SqlToken::QuotedName) &&
                !endsTableReference(t.at(k))) {
                refs.insert(unquoted(t.at(k)).toLower(), name);
                k = nextSolid(t, k);
            }
            if (k >= 0 && t.at(k).isPunct(',')) {
                j = nextSolid(t, k);
                continue;
            }
            break;
        }
    }
    return refs;
}

// SQLite counts an empty value (NULL) smaller than any other; the server larger. Every
// term of an ORDER BY (a window's too) says where empty values go, as in a folder:
// first going up, last going down.
void emptyValuesFirst(QList<SqlToken>& t)
{
    static const char* const clauseEnds[] = {"LIMIT", "OFFSET", "FETCH",  "FOR",   "UNION",  "EXCEPT",
                                             "INTERSECT", "WINDOW", "ROWS", "RANGE", "GROUPS", "RETURNING"};
    for (int i = 0; i < t.size(); ++i) {
        if (!t.at(i).isWord("ORDER"))
            continue;
        const int by = nextSolid(t, i);
        if (by < 0 || !t.at(by).isWord("BY"))
            continue;
        int depth = 0;
        int termEnd = -1; // the last solid token of the term so far
        bool hasNulls = false;
        bool desc = false;
        QList<QPair<int, QString>> inserts;
        auto finish = [&] {
            if (termEnd >= 0 && !hasNulls)
                inserts.append({termEnd + 1, desc ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST")});
            termEnd = -1;
            hasNulls = desc = false;
        };
        int k = by + 1;
        for (; k < t.size(); ++k) {
            const SqlToken& x = t.at(k);
            if (x.kind == SqlToken::Space || x.kind == SqlToken::Comment)
                continue;
            if (x.isPunct('(')) {
                ++depth;
            } else if (x.isPunct(')')) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0) {
                if (x.isPunct(';'))
                    break;
                bool ends = false;
                for (const char* w : clauseEnds)
                    ends = ends || x.isWord(w);
                if (ends)
                    break;
                if (x.isPunct(',')) {
                    finish();
                    continue;
                }
                if (x.isWord("NULLS"))
                    hasNulls = true;
                else if (x.isWord("DESC"))
                    desc = true;
                else if (x.isWord("ASC"))
                    desc = false;
            }
            termEnd = k;
        }
        finish();
        // Added as tokens of their own, so that the words before them stay as they were.
        // An ORDER BY inside one of the terms (a subquery's) is found after this one.
        for (auto it = inserts.crbegin(); it != inserts.crend(); ++it)
            t.insert(it->first, SqlToken{SqlToken::Word, it->second});
    }
}

// SQLite names a result column that is not a plain field by the text of its expression
// ("COUNT(*)"); the server by a function's name or "?column?". The main SELECT's
// unnamed expressions get their text as their name, so that a list's headings are alike.
void expressionNames(QList<SqlToken>& t)
{
    int i = nextSolid(t, -1);
    if (i < 0 || !(t.at(i).isWord("SELECT") || t.at(i).isWord("WITH")))
        return;
    // The first SELECT outside parentheses: after a WITH's parts, the statement's own.
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (t.at(i).isPunct('('))
            ++depth;
        else if (t.at(i).isPunct(')'))
            --depth;
        else if (depth == 0 && t.at(i).isWord("SELECT"))
            break;
    }
    if (i >= t.size())
        return;
    int k = nextSolid(t, i);
    if (k >= 0 && (t.at(k).isWord("DISTINCT") || t.at(k).isWord("ALL")))
        k = nextSolid(t, k);
    QList<QPair<int, int>> items; // token ranges [from, to)
    int from = k;
    depth = 0;
    int end = k;
    for (; end >= 0 && end < t.size(); ++end) {
        const SqlToken& x = t.at(end);
        if (x.isPunct('('))
            ++depth;
        else if (x.isPunct(')'))
            --depth;
        else if (depth == 0 && (x.isPunct(',') || x.isWord("FROM") || x.isPunct(';') || x.isWord("UNION") ||
                                x.isWord("EXCEPT") || x.isWord("INTERSECT") || x.isWord("WHERE") ||
                                x.isWord("GROUP") || x.isWord("ORDER") || x.isWord("LIMIT") ||
                                x.isWord("WINDOW"))) {
            items.append({from, end});
            if (!x.isPunct(','))
                break;
            from = end + 1;
        }
    }
    if (end >= t.size() && from >= 0 && from < t.size())
        items.append({from, int(t.size())});
    QList<QPair<int, QString>> inserts;
    for (const auto& [a, b] : items) {
        QList<int> solid;
        for (int j = a; j < b; ++j)
            if (t.at(j).kind != SqlToken::Space && t.at(j).kind != SqlToken::Comment)
                solid << j;
        if (solid.isEmpty())
            continue;
        // A field, maybe qualified, or every field: named by the field on both.
        bool plain = true;
        for (int n = 0; n < solid.size(); ++n) {
            const SqlToken& x = t.at(solid.at(n));
            const bool name = x.kind == SqlToken::Word || x.kind == SqlToken::QuotedName || x.isPunct('*');
            plain = plain && (n % 2 == 0 ? name : x.isPunct('.'));
        }
        if (plain)
            continue;
        // Named already: "... AS name" or "expression name".
        const SqlToken& last = t.at(solid.last());
        const bool keyword = last.isWord("END") || last.isWord("NULL") || last.isWord("TRUE") ||
                             last.isWord("FALSE") || last.isWord("HU") || last.isWord("NOCASE") ||
                             last.isWord("BINARY");
        if ((last.kind == SqlToken::Word || last.kind == SqlToken::QuotedName) && !keyword &&
            solid.size() >= 2) {
            const SqlToken& before = t.at(solid.at(solid.size() - 2));
            if (before.isWord("AS") || before.kind == SqlToken::Word || before.kind == SqlToken::QuotedName ||
                before.kind == SqlToken::Number || before.kind == SqlToken::String || before.isPunct(')'))
                continue;
        }
        QString text = joinTokens(t, solid.first(), solid.last() + 1);
        text.replace(QLatin1Char('"'), QLatin1String("\"\""));
        inserts.append({solid.last() + 1, QStringLiteral(" AS \"%1\"").arg(text)});
    }
    for (auto it = inserts.crbegin(); it != inserts.crend(); ++it)
        t.insert(it->first, SqlToken{SqlToken::Word, it->second});
}

SqlToken makeToken(SqlToken::Kind kind, const char* text)
{
    return SqlToken{kind, QString::fromLatin1(text)};
}

// Where an expression starting at `from` ends, at its own depth of brackets: the first
// token after it (the size of `t` at the end). A whole expression (`operand` false) runs
// to the clause word, "," or bracket after it; an operand of a comparison or LIKE ends
// also at the next comparison, AND, OR and the like.
int expressionEnd(const QList<SqlToken>& t, int from, bool operand)
{
    static const char* const clauseWords[] = {"ORDER",  "GROUP",     "HAVING",  "LIMIT", "OFFSET", "UNION",
                                              "EXCEPT", "INTERSECT", "WINDOW",  "FROM",  "WHERE",  "AS",
                                              "ASC",    "DESC",      "COLLATE", "NULLS", "ROWS",   "RANGE",
                                              "GROUPS", "FOR",       "FETCH"};
    static const char* const operandWords[] = {"AND", "OR",      "THEN", "WHEN", "ELSE",  "END",  "IS",
                                               "NOT", "BETWEEN", "IN",   "LIKE", "ILIKE", "GLOB", "ESCAPE"};
    int depth = 0;
    for (int k = from; k < t.size(); ++k) {
        const SqlToken& x = t.at(k);
        // CASE ... END holds its words as brackets hold theirs.
        if (x.isPunct('(') || x.isWord("CASE")) {
            ++depth;
        } else if (x.isPunct(')') || (depth > 0 && x.isWord("END"))) {
            if (--depth < 0)
                return k;
        } else if (depth == 0) {
            if (x.isPunct(',') || x.isPunct(';'))
                return k;
            if (operand &&
                (x.isPunct('=') || x.isPunct('<') || x.isPunct('>') || x.text == QLatin1String("<>") ||
                 x.text == QLatin1String("!=") || x.text == QLatin1String("==") ||
                 x.text == QLatin1String("<=") || x.text == QLatin1String(">=")))
                return k;
            if (x.kind == SqlToken::Word) {
                for (const char* w : clauseWords)
                    if (x.isWord(w))
                        return k;
                if (operand)
                    for (const char* w : operandWords)
                        if (x.isWord(w))
                            return k;
            }
        }
    }
    return int(t.size());
}

// SQLite's LIKE has no escape character unless it is given one; the server's takes "\"
// by default, so that a pattern with a backslash would match other rows: the pattern
// after `like` gets ESCAPE '' (none) where it has no ESCAPE of its own.
void withoutLikeEscape(QList<SqlToken>& t, int like)
{
    const int first = nextSolid(t, like);
    if (first < 0)
        return;
    const int end = expressionEnd(t, first, true);
    if (end < t.size() && t.at(end).isWord("ESCAPE"))
        return;
    const int after = prevSolid(t, end) + 1;
    t.insert(after, makeToken(SqlToken::String, "''"));
    t.insert(after, makeToken(SqlToken::Space, " "));
    t.insert(after, makeToken(SqlToken::Word, "ESCAPE"));
    t.insert(after, makeToken(SqlToken::Space, " "));
}

QString hungarianCollationName()
{
    return QStringLiteral("\"hu-HU-x-icu\"");
}

// The end of the parenthesis opened at `open`; -1 when it is not closed.
int closingParen(const QList<SqlToken>& t, int open)
{
    int depth = 0;
    for (int k = open; k < t.size(); ++k) {
        if (t.at(k).isPunct('('))
            ++depth;
        else if (t.at(k).isPunct(')') && --depth == 0)
            return k;
    }
    return -1;
}

// The arguments of a call between `open` and `close`: each as a range of tokens.
QList<QPair<int, int>> callArguments(const QList<SqlToken>& t, int open, int close)
{
    QList<QPair<int, int>> args;
    int depth = 0, from = open + 1;
    for (int k = open + 1; k < close; ++k) {
        if (t.at(k).isPunct('('))
            ++depth;
        else if (t.at(k).isPunct(')'))
            --depth;
        else if (depth == 0 && t.at(k).isPunct(',')) {
            args.append({from, k});
            from = k + 1;
        }
    }
    args.append({from, close});
    return args;
}

bool isStringLiteral(const QList<SqlToken>& t, QPair<int, int> range)
{
    const int a = nextSolid(t, range.first - 1);
    return a >= 0 && a < range.second && t.at(a).kind == SqlToken::String &&
           (nextSolid(t, a) < 0 || nextSolid(t, a) >= range.second);
}

// SQLite's IFNULL(x, '') and GROUP_CONCAT take values of any kind with texts; the server
// wants one kind: the values are made texts, as SQLite shows them.
void textArguments(QList<SqlToken>& t, bool creating)
{
    for (int i = 0; i < t.size(); ++i) {
        // SQLite's CHAR(13, 10) makes a text of character codes: the server's CHR, one each.
        if (!creating && t.at(i).isWord("CHAR")) {
            const int p = prevSolid(t, i);
            const int open = nextSolid(t, i);
            if ((p < 0 || !t.at(p).isWord("AS")) && open >= 0 && t.at(open).isPunct('(')) {
                const int close = closingParen(t, open);
                if (close < 0)
                    continue;
                const QList<QPair<int, int>> args = callArguments(t, open, close);
                t[i].text.clear();
                for (int n = 0; n < args.size(); ++n) {
                    const auto a = args.at(n);
                    if (a.first >= a.second)
                        continue;
                    t[a.first].text.prepend(QStringLiteral("chr("));
                    t[a.second - 1].text.append(QStringLiteral(")"));
                    if (a.second < close)
                        t[a.second].text = QStringLiteral(" ||"); // the comma between them
                }
            }
            continue;
        }
        const bool coalesce = t.at(i).isWord("COALESCE") || t.at(i).isWord("IFNULL");
        const bool concat = t.at(i).isWord("GROUP_CONCAT");
        const bool casing = t.at(i).isWord("UPPER") || t.at(i).isWord("LOWER");
        if (!coalesce && !concat && !casing)
            continue;
        const int open = nextSolid(t, i);
        if (open < 0 || !t.at(open).isPunct('('))
            continue;
        const int close = closingParen(t, open);
        if (close < 0)
            continue;
        const QList<QPair<int, int>> args = callArguments(t, open, close);
        if (casing) {
            // Upper and lower case by the Hungarian rules whatever the database's own
            // collation, and of any value (SQLite's UPPER takes numbers too).
            if (args.size() == 1 && args.first().first < args.first().second) {
                t[args.first().first].text.prepend(QStringLiteral("CAST(("));
                t[args.first().second - 1].text.append(QStringLiteral(") AS text) COLLATE ") +
                                                       hungarianCollationName());
            }
            continue;
        }
        bool anyText = false;
        for (const auto& a : args)
            anyText = anyText || isStringLiteral(t, a);
        if (concat) {
            t[i].text = QStringLiteral("STRING_AGG");
            if (args.size() == 1)
                t[close].text = QStringLiteral(", ',')");
        } else if (!anyText) {
            continue;
        }
        // Only the first argument of GROUP_CONCAT is a value; every other one of COALESCE.
        for (int n = 0; n < (concat ? 1 : int(args.size())); ++n) {
            auto a = args.at(n);
            // GROUP_CONCAT(DISTINCT x): the value is what follows the DISTINCT.
            const int word = nextSolid(t, a.first - 1);
            if (concat && word >= 0 && word < a.second && t.at(word).isWord("DISTINCT"))
                a.first = nextSolid(t, word);
            if (isStringLiteral(t, a) || a.first >= a.second)
                continue;
            t[a.first].text.prepend(QStringLiteral("CAST(("));
            t[a.second - 1].text.append(QStringLiteral(") AS text)"));
        }
    }
}


} // namespace

namespace {

// A table made by a statement (the SQL window's, say) gets the row number SQLite gives
// every table, as a column of the server's: the store finds its rows by it (a table cursor
// reads and writes them by "rowid"). Its fields never list it.
void rowNumberColumn(QList<SqlToken>& t)
{
    int i = nextSolid(t, -1);
    if (i < 0 || !t.at(i).isWord("CREATE"))
        return;
    i = nextSolid(t, i);
    while (i >= 0 && (t.at(i).isWord("TEMP") || t.at(i).isWord("TEMPORARY")))
        i = nextSolid(t, i);
    if (i < 0 || !t.at(i).isWord("TABLE"))
        return;
    // The first parenthesis after the name opens the fields (CREATE TABLE ... AS SELECT has none).
    for (int k = i + 1; k < t.size(); ++k) {
        if (t.at(k).isWord("AS"))
            return;
        if (!t.at(k).isPunct('('))
            continue;
        const int close = closingParen(t, k);
        if (close < 0)
            return;
        for (const auto& a : callArguments(t, k, close)) {
            const int first = nextSolid(t, a.first - 1);
            if (first >= 0 && first < a.second && isRowidWord(t.at(first)))
                return; // a field of that name is the table's own
        }
        t.insert(close, SqlToken{SqlToken::Word, QStringLiteral(", rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE")});
        return;
    }
}

} // namespace

QString serverSql(const QString& sqliteSql, QStringList* parameterNames)
{
    QList<SqlToken> t = tokenizeSql(sqliteSql);
    expressionNames(t);
    QStringList tables;
    const QHash<QString, QString> refs = tableReferences(t, &tables);
    QStringList names; // parameter $n+1's name; empty for a numbered one
    int highestNumber = 0;
    // Numbered parameters keep their numbers; "?" and names take the numbers after them.
    for (int i = 0; i + 1 < t.size(); ++i)
        if (t.at(i).isPunct('?') && t.at(i + 1).kind == SqlToken::Number)
            highestNumber = std::max(highestNumber, t.at(i + 1).text.toInt());
    while (names.size() < highestNumber)
        names << QString();
    // A subquery in FROM gets a name where it has none: the server needs one.
    {
        QList<bool> fromParen;
        int named = 0;
        for (int i = 0; i < t.size(); ++i) {
            if (t.at(i).isPunct('(')) {
                const int p = prevSolid(t, i);
                fromParen << (p >= 0 && (t.at(p).isWord("FROM") || t.at(p).isWord("JOIN")));
            } else if (t.at(i).isPunct(')') && !fromParen.isEmpty()) {
                if (fromParen.takeLast()) {
                    const int n = nextSolid(t, i);
                    if (n < 0 || t.at(n).kind != SqlToken::Word || endsTableReference(t.at(n)))
                        t.insert(i + 1, SqlToken{SqlToken::Word, QStringLiteral(" AS tekavo_%1").arg(++named)});
                }
            }
        }
    }
    const int first = nextSolid(t, -1);
    const bool creating = first >= 0 && (t.at(first).isWord("CREATE") || t.at(first).isWord("ALTER"));
    for (int i = 0; i < t.size(); ++i) {
        SqlToken& tok = t[i];
        if (tok.kind == SqlToken::Param) {
            // "x::type" is a cast, not a parameter.
            if (i > 0 && t.at(i - 1).isPunct(':'))
                continue;
            const QString name = tok.text.mid(1);
            int n = -1;
            for (int k = 0; k < names.size(); ++k)
                if (names.at(k).compare(name, Qt::CaseInsensitive) == 0)
                    n = k;
            if (n < 0) {
                names << name;
                n = int(names.size()) - 1;
            }
            tok.text = QStringLiteral("$%1").arg(n + 1);
        } else if (tok.isPunct('?')) {
            if (i + 1 < t.size() && t.at(i + 1).kind == SqlToken::Number) {
                tok.text = QStringLiteral("$");
            } else {
                names << QString();
                tok.text = QStringLiteral("$%1").arg(names.size());
            }
        } else if (tok.kind == SqlToken::Word) {
            if (isRowidWord(tok)) {
                const int p = prevSolid(t, i);
                QString table;
                if (p >= 1 && t.at(p).isPunct('.')) {
                    const int q = prevSolid(t, p);
                    if (q >= 0)
                        table = refs.value(unquoted(t.at(q)).toLower(), unquoted(t.at(q)).toLower());
                } else if (tables.size() == 1) {
                    table = tables.first();
                }
                if (!table.isEmpty()) {
                    const QString key = serverRowidField(table);
                    if (!key.isEmpty())
                        tok.text = key;
                }
            } else if (tok.isWord("last_insert_rowid")) {
                tok.text = QStringLiteral("lastval");
            } else if (tok.isWord("TRUE") || tok.isWord("FALSE")) {
                // SQLite's TRUE and FALSE are 1 and 0, and so are the catalogue's flags.
                tok.text = tok.isWord("TRUE") ? QStringLiteral("1") : QStringLiteral("0");
            } else if (tok.isWord("CROSS")) {
                // SQLite's CROSS JOIN with ON is an inner join whose order is kept; the
                // server takes no ON after CROSS JOIN and plans the order itself.
                const int join = nextSolid(t, i);
                if (join >= 0 && t.at(join).isWord("JOIN")) {
                    int depth = 0;
                    for (int k = join + 1; k < t.size(); ++k) {
                        if (t.at(k).isPunct('('))
                            ++depth;
                        else if (t.at(k).isPunct(')'))
                            --depth;
                        else if (depth == 0 && t.at(k).kind == SqlToken::Word &&
                                 (t.at(k).isWord("ON") || t.at(k).isWord("USING"))) {
                            tok.text.clear();
                            break;
                        } else if (depth == 0 && endsTableReference(t.at(k))) {
                            break;
                        }
                    }
                }
            } else if ((tok.text == QLatin1String("x") || tok.text == QLatin1String("X")) &&
                       i + 1 < t.size() && t.at(i + 1).kind == SqlToken::String) {
                // X'hex' is SQLite's blob literal; on the server the same letters make a
                // string of bits, so it is written as bytea's hex input instead.
                const QString hex = t.at(i + 1).text.mid(1, t.at(i + 1).text.size() - 2);
                tok.text.clear();
                t[i + 1].text = QStringLiteral("'\\x%1'::bytea").arg(hex);
            } else if (tok.isWord("IFNULL")) {
                tok.text = QStringLiteral("COALESCE");
            } else if (tok.isWord("INSTR")) {
                tok.text = QStringLiteral("STRPOS");
            } else if (tok.isWord("LIKE")) {
                // "NOT LIKE" stays "NOT ILIKE"; the pattern compares as SQLite's does.
                tok.text = QStringLiteral("ILIKE");
                withoutLikeEscape(t, i); // inserts tokens: `tok` is not used after it
            } else if (tok.isWord("COLLATE")) {
                const int n = nextSolid(t, i);
                if (n >= 0 && (t.at(n).isWord("HU") || t.at(n).isWord("NOCASE")))
                    t[n].text = hungarianCollationName();
                else if (n >= 0 && t.at(n).isWord("BINARY"))
                    t[n].text = QStringLiteral("\"C\"");
            } else if (tok.isWord("BEGIN")) {
                const int n = nextSolid(t, i);
                if (n >= 0 && (t.at(n).isWord("DEFERRED") || t.at(n).isWord("IMMEDIATE") ||
                               t.at(n).isWord("EXCLUSIVE")))
                    t[n].text.clear();
            } else if (tok.isWord("REAL") || tok.isWord("DOUBLE")) {
                const int n = nextSolid(t, i);
                if (!(n >= 0 && t.at(n).isWord("PRECISION")))
                    tok.text = QStringLiteral("double precision");
            } else if (tok.isWord("BLOB")) {
                tok.text = QStringLiteral("bytea");
            } else if (creating && tok.isWord("MONEY")) {
                // The catalogue's MONEY is a number as FLOAT is; the server's own money
                // type would read back as a text with a currency sign.
                tok.text = QStringLiteral("double precision");
            } else if (creating && tok.isWord("BOOLEAN")) {
                // A flag is 0 or 1, as the catalogue's own flags are on the server.
                tok.text = QStringLiteral("smallint");
            } else if (creating && tok.isWord("MEMO")) {
                tok.text = QStringLiteral("text");
            } else if (creating && tok.isWord("CHAR")) {
                tok.text = QStringLiteral("varchar");
            } else if (creating && tok.isWord("AUTOINCREMENT")) {
                // "INTEGER PRIMARY KEY AUTOINCREMENT": the key is handed out by the server.
                tok.text.clear();
                const int pk = prevSolid(t, i);
                const int primary = pk >= 0 ? prevSolid(t, pk) : -1;
                if (primary >= 0 && t.at(primary).isWord("PRIMARY"))
                    t[primary].text = QStringLiteral("GENERATED BY DEFAULT AS IDENTITY PRIMARY");
            }
        }
    }
    // Before the calls' arguments are made texts: that writes brackets into the texts of
    // tokens, where the terms of an ORDER BY would no longer be told apart by them.
    emptyValuesFirst(t);
    rowNumberColumn(t);
    textArguments(t, creating);
    if (parameterNames)
        *parameterNames = names;
    return joinTokens(t);
}

} // namespace tekavo
