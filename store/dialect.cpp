/*
 * Rewrites statements from the catalogue's SQL into SQLite's, and cuts scripts into statements.
 * Translation tokenizes the text and goes by its leading words: creating a table or adding a
 * column maps the column types, other CREATE and ALTER statements come back unchanged, and the
 * rest only has text concatenation rewritten. It judges by the first words alone, so it needs one
 * statement at a time. Splitting works apart from this, on UTF-8 bytes with a small state machine.
 */
#include "store/dialect.h"

#include "store/schema.h"
#include "store/sqltokens.h"

#include <QStringList>

namespace tekavo {

namespace {

// Start index of the operand that ends at token `end` (inclusive).
int operandStart(const QList<SqlToken>& t, int end)
{
    // Walking back, ")" raises the depth and "(" lowers it, so in f(a, (b)) the inner pair is
    // passed over and the match is the bracket after f.
    if (t.at(end).isPunct(')')) {
        int depth = 0;
        for (int i = end; i >= 0; --i) {
            if (t.at(i).isPunct(')'))
                ++depth;
            else if (t.at(i).isPunct('(') && --depth == 0) {
                // A function call: include its name.
                const int p = prevSolid(t, i);
                return (p >= 0 && t.at(p).kind == SqlToken::Word) ? p : i;
            }
        }
        return 0;
    }
    // For s.t.name the loop steps from name to t and then to s. A literal or plain name is its own
    // start.
    int i = end;
    // qualified name a.b
    while (true) {
        const int p = prevSolid(t, i);
        if (p >= 1 && t.at(p).isPunct('.')) {
            const int q = prevSolid(t, p);
            if (q >= 0) {
                i = q;
                continue;
            }
        }
        return i;
    }
}

// End index of the operand that starts at token `start`.
int operandEnd(const QList<SqlToken>& t, int start)
{
    int i = start;
    if (t.at(i).kind == SqlToken::Word) {
        const int n = nextSolid(t, i);
        if (n >= 0 && t.at(n).isPunct('('))
            i = n; // function call
    }
    // Serves a bare group and a call alike, since i already stands on the call's bracket. Without
    // a matching ")" the operand reaches the last token.
    if (t.at(i).isPunct('(')) {
        int depth = 0;
        for (int j = i; j < t.size(); ++j) {
            if (t.at(j).isPunct('('))
                ++depth;
            else if (t.at(j).isPunct(')') && --depth == 0)
                return j;
        }
        return t.size() - 1;
    }
    while (true) {
        const int n = nextSolid(t, i);
        if (n >= 0 && t.at(n).isPunct('.')) {
            const int m = nextSolid(t, n);
            if (m >= 0) {
                i = m;
                continue;
            }
        }
        return i;
    }
}

// A string literal beside the sign is the only proof of text, so those signs are marked first and
// the mark then spreads along the chain; 1 + 2 stays an addition. Token texts change but not their
// number, so the collected indexes stay valid.
void translateConcatenation(QList<SqlToken>& t)
{
    QList<int> plus;
    for (int i = 0; i < t.size(); ++i)
        if (t.at(i).isPunct('+'))
            plus << i;
    if (plus.isEmpty())
        return;
    QList<bool> marked(plus.size(), false);
    QList<int> leftStart(plus.size()), rightEnd(plus.size());
    for (int k = 0; k < plus.size(); ++k) {
        const int p = prevSolid(t, plus[k]);
        const int n = nextSolid(t, plus[k]);
        if (p < 0 || n < 0) {
            leftStart[k] = rightEnd[k] = -1;
            continue;
        }
        // Whole operands are needed to find neighbours: in a + f(b) + 'x' the second sign's left
        // operand starts at f, and the token before f is the first sign.
        leftStart[k] = operandStart(t, p);
        rightEnd[k] = operandEnd(t, n);
        marked[k] = t.at(p).kind == SqlToken::String || t.at(n).kind == SqlToken::String;
    }
    // A chain a + 'x' + b is text throughout: spread the mark along the chain.
    bool changed = true;
    // In a + b + c + 'x' only the last sign touches the literal, and the mark reaches the first
    // one a pass later than the second. The loop ends with the pass that marks nothing.
    while (changed) {
        changed = false;
        for (int k = 0; k < plus.size(); ++k) {
            if (marked[k] || leftStart[k] < 0)
                continue;
            for (int j = 0; j < plus.size(); ++j) {
                if (!marked[j] || j == k)
                    continue;
                // j's right operand is k's left operand, or k's right operand is j's left operand
                if (nextSolid(t, rightEnd[j]) == plus[k] || prevSolid(t, leftStart[j]) == plus[k]) {
                    marked[k] = true;
                    changed = true;
                    break;
                }
            }
        }
    }
    for (int k = 0; k < plus.size(); ++k)
        if (marked[k])
            t[plus[k]].text = QStringLiteral("||");
}

// Sets autoInc for every type, so callers need not preset it; making the column a key is left to
// them. A counter's type text is replaced whole because SQLite takes AUTOINCREMENT only on a
// column typed INTEGER.
QString mapColumnType(const QString& typeText, bool* autoInc)
{
    const FieldDef f = parseDeclaredType(QString(), typeText);
    *autoInc = false;
    switch (f.type) {
    case FieldType::AutoInc:
        *autoInc = true;
        return QStringLiteral("INTEGER");
    case FieldType::Char:
    case FieldType::Memo:
        return typeText.trimmed() + QStringLiteral(" COLLATE HU");
    default:
        return typeText.trimmed();
    }
}

// Splits "a, b(c, d), e" at top-level commas.
QStringList splitTopLevel(const QString& s)
{
    QStringList parts;
    const QList<SqlToken> t = tokenizeSql(s);
    int depth = 0;
    QString cur;
    for (const SqlToken& tok : t) {
        if (tok.isPunct('('))
            ++depth;
        else if (tok.isPunct(')'))
            --depth;
        // The comma in DECIMAL(10,2) is met at depth 1 and stays in its piece, as does one inside
        // a string literal.
        if (depth == 0 && tok.isPunct(',')) {
            parts << cur;
            cur.clear();
        } else {
            cur += tok.text;
        }
    }
    if (!cur.trimmed().isEmpty())
        parts << cur;
    return parts;
}

// "name TYPE rest" -> name, type text (with its "(n)"), rest
bool splitColumnDef(const QString& def, QString* name, QString* type, QString* rest)
{
    const QList<SqlToken> t = tokenizeSql(def);
    int i = nextSolid(t, -1);
    if (i < 0)
        return false;
    *name = t.at(i).text;
    int j = nextSolid(t, i);
    if (j < 0 || t.at(j).kind != SqlToken::Word)
        return false;
    // The type is one word plus a bracket right after it: nev CHAR(20) NOT NULL gives CHAR(20) as
    // type and leaves NOT NULL, with the blank before it, as rest.
    int end = j;
    const int k = nextSolid(t, j);
    if (k >= 0 && t.at(k).isPunct('(')) {
        end = k;
        while (end < t.size() && !t.at(end).isPunct(')'))
            ++end;
    }
    *type = joinTokens(t, j, end + 1);
    *rest = joinTokens(t, end + 1);
    return true;
}

// Example: (id AUTOINC, nev CHAR(20), PRIMARY KEY (id)) becomes (id INTEGER PRIMARY KEY
// AUTOINCREMENT, nev CHAR(20) COLLATE HU). Text without a bracketed list, or with an unclosed one,
// comes back as it was.
QString translateCreateTable(const QString& sql, const QList<SqlToken>& t, int createIdx)
{
    Q_UNUSED(createIdx);
    const int open = [&] {
        for (int i = 0; i < t.size(); ++i)
            if (t.at(i).isPunct('('))
                return i;
        return -1;
    }();
    if (open < 0)
        return sql;
    int depth = 0, close = -1;
    for (int i = open; i < t.size(); ++i) {
        if (t.at(i).isPunct('('))
            ++depth;
        else if (t.at(i).isPunct(')') && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close < 0)
        return sql;
    const QString head = joinTokens(t, 0, open);
    const QString tail = joinTokens(t, close + 1);
    QStringList defs = splitTopLevel(joinTokens(t, open + 1, close));

    // Primary key columns from a table-level clause.
    int pkIndex = -1;
    QStringList pkCols;
    for (int i = 0; i < defs.size(); ++i) {
        const QString d = defs.at(i).trimmed();
        if (d.startsWith(QLatin1String("PRIMARY"), Qt::CaseInsensitive)) {
            pkIndex = i;
            const int a = d.indexOf(QLatin1Char('(')), b = d.lastIndexOf(QLatin1Char(')'));
            if (a >= 0 && b > a)
                for (const QString& c : d.mid(a + 1, b - a - 1).split(QLatin1Char(',')))
                    pkCols << c.trimmed();
        }
    }
    bool dropPkClause = false;
    for (int i = 0; i < defs.size(); ++i) {
        if (i == pkIndex)
            continue;
        QString name, type, rest;
        if (!splitColumnDef(defs.at(i), &name, &type, &rest))
            continue;
        bool autoInc = false;
        QString mapped = mapColumnType(type, &autoInc);
        if (autoInc) {
            // SQLite wants AUTOINCREMENT in the column's own definition and allows one primary key
            // per table, so the key moves into the column and the clause must go. Under a
            // composite key the counter becomes a plain INTEGER and the clause stays.
            const bool isSolePk =
                (pkCols.size() == 1 && pkCols.first().compare(name, Qt::CaseInsensitive) == 0);
            if (isSolePk) {
                mapped += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
                dropPkClause = true;
            }
        }
        const QString lead = defs.at(i).left(defs.at(i).indexOf(name));
        defs[i] = lead + name + QLatin1Char(' ') + mapped + rest;
    }
    if (dropPkClause && pkIndex >= 0) {
        // Keep the line break that stood before the clause.
        defs.removeAt(pkIndex);
        // With the clause already removed, the old index equals the size only if it stood last.
        if (!defs.isEmpty() && pkIndex == defs.size()) {
            QString& last = defs.last();
            while (last.endsWith(QLatin1Char(' ')))
                last.chop(1);
        }
    }
    return head + QLatin1Char('(') + defs.join(QLatin1Char(',')) + QLatin1Char(')') + tail;
}

// COLUMN is optional: ADD nev CHAR(5) and ADD COLUMN nev CHAR(5) both end with typeIdx on CHAR.
// The text on both sides of the type is kept.
QString translateAlterAdd(const QList<SqlToken>& t, int addIdx)
{
    const int nameIdx = nextSolid(t, addIdx);
    int typeIdx = nameIdx >= 0 ? nextSolid(t, nameIdx) : -1;
    if (nameIdx >= 0 && t.at(nameIdx).isWord("COLUMN")) {
        typeIdx = nextSolid(t, typeIdx);
    }
    if (typeIdx < 0)
        return joinTokens(t);
    int end = typeIdx;
    const int k = nextSolid(t, typeIdx);
    if (k >= 0 && t.at(k).isPunct('(')) {
        end = k;
        while (end < t.size() && !t.at(end).isPunct(')'))
            ++end;
    }
    bool autoInc = false;
    // autoInc is not read afterwards: SQLite cannot add a primary key column to an existing table,
    // so a counter becomes a plain INTEGER here.
    const QString mapped = mapColumnType(joinTokens(t, typeIdx, end + 1), &autoInc);
    return joinTokens(t, 0, typeIdx) + mapped + joinTokens(t, end + 1);
}

} // namespace

QString translateSql(const QString& sql)
{
    QList<SqlToken> t = tokenizeSql(sql);
    const int first = nextSolid(t, -1);
    if (first < 0)
        return sql;
    // TABLE must follow directly; a view or trigger comes back untouched, with any plus in its
    // body.
    if (t.at(first).isWord("CREATE")) {
        const int second = nextSolid(t, first);
        if (second >= 0 && t.at(second).isWord("TABLE"))
            return translateCreateTable(sql, t, first);
        return sql;
    }
    if (t.at(first).isWord("ALTER")) {
        for (int i = first; i < t.size(); ++i)
            if (t.at(i).isWord("ADD"))
                return translateAlterAdd(t, i);
        return sql;
    }
    translateConcatenation(t);
    return joinTokens(t);
}

namespace {

// True when the text holds nothing but blanks, comments and ";".
bool isBlankSql(const QByteArray& s)
{
    // A comment left open counts as blank up to the end. Bytes of accented letters match no case
    // here, so they count as content.
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const char c = s.at(i);
        if (c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '-' && i + 1 < n && s.at(i + 1) == '-') {
            while (i < n && s.at(i) != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && s.at(i + 1) == '*') {
            const int close = int(s.indexOf("*/", i + 2));
            i = close < 0 ? n : close + 2;
        } else {
            return false;
        }
    }
    return true;
}

// Where SQLite sees a statement end, found in one pass: the same token classes and
// states that sqlite3_complete() walks (strings, quoted names and comments hide a ";";
// a CREATE TRIGGER body runs to its "END;"), kept from one ";" to the next instead of
// walking the statement again from its start at every ";" (which made a script with
// an unclosed quote take time by the square of its length).
class StatementEnds
{
public:
    // Feeds the bytes from `i`; returns the index just past the next ";" that ends a
    // statement, or -1 when the text holds none.
    qsizetype next(const QByteArray& s, qsizetype i)
    {
        // Later calls must pass the same text and the index returned last. An open quote or block
        // comment also gives -1, since no further ";" can be seen behind it.
        const qsizetype n = s.size();
        const char* d = s.constData();
        while (i < n) {
            Token t = Other;
            const char c = d[i];
            switch (c) {
            case ';':
                t = Semi;
                ++i;
                break;
            case ' ':
            case '\r':
            case '\t':
            case '\n':
            case '\f':
                t = Space;
                ++i;
                break;
            case '/':
                if (i + 1 < n && d[i + 1] == '*') {
                    const qsizetype close = s.indexOf("*/", i + 2);
                    if (close < 0)
                        return -1;
                    i = close + 2;
                    t = Space;
                } else {
                    ++i;
                }
                break;
            case '-':
                if (i + 1 < n && d[i + 1] == '-') {
                    const qsizetype eol = s.indexOf('\n', i + 2);
                    if (eol < 0)
                        return -1;
                    i = eol + 1;
                    t = Space;
                } else {
                    ++i;
                }
                break;
            case '[':
            case '`':
            case '"':
            case '\'': {
                // 'it''s' is read as two strings side by side; both give Other, and repeating
                // Other never changes the state again.
                const qsizetype close = s.indexOf(c == '[' ? ']' : c, i + 1);
                if (close < 0)
                    return -1;
                i = close + 1;
                break;
            }
            default:
                if (idChar(c)) {
                    qsizetype e = i + 1;
                    while (e < n && idChar(d[e]))
                        ++e;
                    t = keyword(QByteArrayView(d + i, e - i));
                    i = e;
                } else {
                    ++i;
                }
            }
            // A trigger runs through states 0, 4, 5, then 6 at a ";", 7 at END and 1 at the last
            // ";". The END of a CASE does not follow a ";", so it stays in 5.
            m_state = Trans[m_state][t];
            if (t == Semi && m_state == 1) {
                m_state = 0;
                return i;
            }
        }
        return -1;
    }

private:
    // The values are column numbers in Trans, so their order must match its rows.
    enum Token
    {
        Semi,
        Space,
        Other,
        Explain,
        Create,
        Temp,
        Trigger,
        End
    };
    // States: 0 nothing yet, 1 after a complete statement, 2 in a statement, 3 after
    // EXPLAIN, 4 after CREATE, 5 in a trigger, 6 after a ";" in a trigger, 7 after its END.
    static constexpr unsigned char Trans[8][8] = {
        // Semi Space Other Explain Create Temp Trigger End
        {1, 0, 2, 3, 4, 2, 2, 2}, {1, 1, 2, 3, 4, 2, 2, 2}, {1, 2, 2, 2, 2, 2, 2, 2},
        {1, 3, 3, 2, 4, 2, 2, 2}, {1, 4, 2, 2, 2, 4, 5, 2}, {6, 5, 5, 5, 5, 5, 5, 5},
        {6, 6, 5, 5, 5, 5, 5, 7}, {1, 7, 5, 5, 5, 5, 5, 5}};

    static bool idChar(char c)
    {
        const uchar u = uchar(c);
        return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
               u == '_' || u == '$';
    }
    static Token keyword(QByteArrayView w)
    {
        auto is = [&w](const char* k) { return w.compare(k, Qt::CaseInsensitive) == 0; };
        if (is("create"))
            return Create;
        if (is("trigger"))
            return Trigger;
        if (is("temp") || is("temporary"))
            return Temp;
        if (is("end"))
            return End;
        if (is("explain"))
            return Explain;
        return Other;
    }

    // 0 at the start and after each returned end; after -1 it can be anything, so another text
    // needs a new object.
    int m_state = 0;
};

} // namespace

QStringList splitStatements(const QString& script)
{
    QStringList out;
    // Offsets are byte positions. A cut after an ASCII ";" cannot fall inside a multi-byte letter,
    // so each piece converts back whole.
    const QByteArray utf8 = script.toUtf8();
    StatementEnds ends;
    qsizetype start = 0;
    for (qsizetype end = ends.next(utf8, 0); end >= 0; end = ends.next(utf8, end)) {
        // For "A; ; B" the loop takes "A;" and drops " ;", and " B" is left as the rest.
        const QByteArray piece = utf8.mid(start, end - start);
        if (!isBlankSql(piece))
            out << QString::fromUtf8(piece);
        start = end;
    }
    const QByteArray rest = utf8.mid(start);
    if (!isBlankSql(rest))
        out << QString::fromUtf8(rest);
    return out;
}

} // namespace tekavo
