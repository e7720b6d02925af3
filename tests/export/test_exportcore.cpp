// The export logic without windows: the HTML page, delimited and clipboard lines,
// the workbook, the script splitter and the label command line.
#include "tests/store/testutil.h"

#include "base/basicservices.h"
#include "export/core/delimited.h"
#include "export/core/htmlpage.h"
#include "export/core/labelprint.h"
#include "export/core/sqlscript.h"
#include "export/core/textfile.h"
#include "export/core/workbook.h"
#include "store/dataset.h"
#include "store/storeerror.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tekavo;

namespace {
// A small table of every kind of field, in a fresh catalogue.
struct ExportFixture : CatalogueFixture
{
    // Built after the base class, so the store it points to already exists. The constructor body
    // then fills the table before the query is opened on it.
    Query q{&store};
    ExportFixture()
    {
        // The first row has a value in each field, with a memo broken by CR LF and a blob that
        // starts with a zero byte. The second has a text and NULL elsewhere; after SQL unescaping
        // that text is b;"c'd, which holds a separator and both kinds of quote.
        store.execScript(QStringLiteral(
            "CREATE TABLE t (a CHAR(30), n INTEGER, m MEMO, b BLOB, f FLOAT, d DATE);"
            "INSERT INTO t VALUES ('a', 7, 'x' || char(13) || char(10) || 'y', x'00ff', 1.5, '2024-03-05');"
            "INSERT INTO t VALUES ('b;\"c''d', NULL, NULL, NULL, NULL, NULL);"));
        // Tests address rows by position: the row with n = 7 comes first and the row with NULL
        // second. SQLite counts NULL as smaller than any number, so DESC puts it last.
        q.setSql(QStringLiteral("SELECT a, n, m, b, f, d FROM t ORDER BY n DESC"));
        // One field alone gets a label of its own, so header tests can tell a label ("Név") from a
        // field name ("a"); the other headers show their field names.
        q.setDisplayLabel(QStringLiteral("a"), QStringLiteral("Név"));
        q.open();
    }
};

// Reads the first sheet back by running the unzip program, whose -p writes the archive member to
// standard output, and cutting the XML with regular expressions. The program must be on the PATH.
// If it cannot run or the member is absent, the XML is empty and so is the result, which the
// callers' row counts then catch. XML entities are not decoded.
QStringList unzipSheet(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("unzip"),
            {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
    p.waitForFinished(10000);
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    // One text per row: the cells' texts joined with "|".
    QStringList rows;
    // The lazy group stops at the first closing tag, so two rows do not run together. The dot must
    // match line breaks too, because a memo cell may hold one inside its text.
    static const QRegularExpression rowRe(QStringLiteral("<row [^>]*>(.*?)</row>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // A cell closed in its own tag matches the first alternative and yields an empty text. Without
    // that alternative the match would run on to the next closing tag and swallow the following
    // cell.
    static const QRegularExpression cellRe(QStringLiteral("<c [^>]*?(?:/>|>(.*?)</c>)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    // Takes the content of the first t or v element in a cell, so text cells and number cells are
    // read the same way.
    static const QRegularExpression textRe(QStringLiteral("<(?:t|v)[^>]*>(.*?)</(?:t|v)>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    for (auto rm = rowRe.globalMatch(xml); rm.hasNext();) {
        QStringList cells;
        for (auto cm = cellRe.globalMatch(rm.next().captured(1)); cm.hasNext();) {
            const auto t = textRe.match(cm.next().captured(1));
            cells << (t.hasMatch() ? t.captured(1) : QString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The statements as the old splitter cut them: at every ";" the text since the last
// cut is asked of SQLite whether it is a complete statement; pieces of nothing but
// blanks, comments and ";" are dropped, and text after the last ";" is not run.
QStringList sqliteStatements(const QString& script)
{
    // Walks the piece and skips separators, white space and whole comments; the first other byte
    // makes it not blank. A line comment stops before its line feed, which the next round skips as
    // white space. A block comment without an end takes the rest of the piece.
    const auto blank = [](const QByteArray& s) {
        for (qsizetype i = 0; i < s.size();) {
            const char c = s.at(i);
            if (c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++i;
            } else if (s.mid(i, 2) == "--") {
                while (i < s.size() && s.at(i) != '\n')
                    ++i;
            } else if (s.mid(i, 2) == "/*") {
                const qsizetype e = s.indexOf("*/", i + 2);
                i = e < 0 ? s.size() : e + 2;
            } else {
                return false;
            }
        }
        return true;
    };
    QStringList out;
    // Works on UTF-8 because sqlite3_complete() reads that encoding. Cutting at the byte ";"
    // cannot split a character, since the bytes of a multi-byte sequence are all above 127.
    const QByteArray u = script.toUtf8();
    qsizetype start = 0;
    for (qsizetype i = u.indexOf(';'); i >= 0; i = u.indexOf(';', i + 1)) {
        const QByteArray piece = u.mid(start, i + 1 - start);
        // The start stays where it was, so the piece grows up to the next ";". In INSERT INTO t
        // VALUES ('a;b'); the first ";" lies in an open string, is refused, and the second try
        // covers the whole statement. Each try reads the piece again from its start, which is
        // affordable here because the scripts compared are short.
        if (!sqlite3_complete(piece.constData()))
            continue;
        if (!blank(piece))
            out << QString::fromUtf8(piece);
        // Moves on even when the piece was blank and dropped, so in ";;" each ";" is judged by
        // itself.
        start = i + 1;
    }
    if (const QByteArray rest = u.mid(start); !blank(rest))
        out << QString::fromUtf8(rest);
    if (!out.isEmpty() && !out.last().trimmed().endsWith(QLatin1Char(';')))
        out.removeLast();
    return out;
}

// A batch line as Windows runs it: the command interpreter turns "%%" into "%" (and
// would expand a single "%...%"), tracks quotes only to keep "&", "|", "<", ">" and "^"
// inside them literal (a special character outside quotes fails the check); the
// program then cuts its command line into arguments by the C runtime's rules.
QList<QByteArray> batchArguments(const QByteArray& line)
{
    // First pass, the command interpreter. Where the line breaks a rule, the result is a list with
    // one telling text, which cannot equal the expected arguments, so the failed comparison names
    // the cause.
    QByteArray cmd;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == '%') {
            if (i + 1 >= line.size() || line.at(i + 1) != '%')
                return {"single %"};
            cmd += '%';
            ++i;
            continue;
        }
        // Each quote switches the state, also one after a backslash or one of a doubled pair,
        // because the interpreter knows no escape for it. A line therefore has to hold an even
        // number of quotes, and its special characters must fall where the count so far is odd.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && QByteArray("&|<>^").contains(c))
            return {"special outside quotes"};
        else if (uchar(c) < 32)
            return {"control character"};
        cmd += c;
    }
    if (quoted)
        return {"quotes not balanced"};
    // Second pass, the argument rules of the C runtime, on the text the interpreter has let
    // through.
    QList<QByteArray> args;
    QByteArray arg;
    bool inArg = false, inQuotes = false;
    for (qsizetype i = 0; i < cmd.size();) {
        const char c = cmd.at(i);
        if (!inQuotes && (c == ' ' || c == '\t')) {
            if (inArg)
                args << arg;
            arg.clear();
            inArg = false;
            ++i;
            continue;
        }
        // Set before the character is looked at, so a pair of quotes with nothing between them
        // still yields an empty argument.
        inArg = true;
        if (c == '\\') {
            qsizetype n = 0;
            while (i < cmd.size() && cmd.at(i) == '\\') {
                ++n;
                ++i;
            }
            // Backslashes are special only when a quote follows the run. Three and a quote give
            // one backslash and a literal quote; two and a quote give one backslash, and the quote
            // is left for the next round, where it opens or closes the quoted part. In front of
            // anything else they are all kept, as in C:\mappa.
            if (i < cmd.size() && cmd.at(i) == '"') {
                arg.append(n / 2, '\\');
                if (n % 2) {
                    arg += '"';
                    ++i;
                }
            } else {
                arg.append(n, '\\');
            }
            continue;
        }
        if (c == '"') {
            // A doubled quote inside a quoted part stands for one quote and leaves the part open:
            // "cim=a ""x"" b" is read as the single argument cim=a "x" b.
            if (inQuotes && i + 1 < cmd.size() && cmd.at(i + 1) == '"') {
                arg += '"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        arg += c;
        ++i;
    }
    // The last argument has no blank after it to end it, so it is added here.
    if (inArg)
        args << arg;
    return args;
}
} // namespace

// Qt Test calls the private slots one after another; a slot with a partner named _data runs once
// for each row that the partner adds. The tests build their own catalogue or temporary folder, so
// they do not depend on their order. Since the Q_OBJECT class stands in a .cpp file, the generated
// .moc file must be included at the end.
class TestExportCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before the first test and moves Qt's standard locations to test folders, so the user's
    // own settings folders are not touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void widthPercent_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("percent");
        QTest::newRow("exact") << 50 << 200 << 25;
        QTest::newRow("half to even down") << 5 << 200 << 2; // 2.5
        QTest::newRow("half to even up") << 7 << 200 << 4;   // 3.5
        QTest::newRow("below half") << 149 << 1000 << 15;    // 14.9
        QTest::newRow("above half") << 1 << 3 << 33;         // 33.3
        // The share is not capped at 100, and a grid width of 0 gives 0 instead of a division by
        // zero.
        QTest::newRow("wider than grid") << 300 << 200 << 150;
        QTest::newRow("no grid") << 10 << 0 << 0;
    }
    void widthPercent()
    {
        QFETCH(int, width);
        QFETCH(int, grid);
        QFETCH(int, percent);
        QCOMPARE(WidthPercent(width, grid), percent);
    }

    void proposedPath_data()
    {
        // The rows show the naming rule: the title is put in lower case, blanks and path
        // characters become "-", accented letters become "_", and ".htm" is added. "VHS kazetták"
        // thus gives vhs-kazett_k.htm. With an empty folder the second argument, "/s" here, takes
        // its place.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::newRow("books") << "/h"
                               << "Könyvek"
                               << "/h/k_nyvek.htm";
        QTest::newRow("vhs") << "/h"
                             << "VHS kazetták"
                             << "/h/vhs-kazett_k.htm";
        QTest::newRow("settings folder") << ""
                                         << "DVD-k"
                                         << "/s/dvd-k.htm";
        QTest::newRow("path characters") << "/h"
                                         << "a/b:c?d"
                                         << "/h/a-b-c-d.htm";
    }
    void proposedPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QCOMPARE(HtmlProposedPath(folder, QStringLiteral("/s"), title), path);
    }

    void htmlPage()
    {
        ExportFixture fx;
        fx.q.setDisplayFormat(QStringLiteral("n"), QStringLiteral("000"));
        fx.q.close();
        fx.q.open();
        // The widths are shares of the grid width 200 given below, so 150 and 50 become 75% and
        // 25%. The headings come from these columns and not from the query's labels: the page
        // shows "Cím" where the label is "Név". The integer field's alignment is right, hence the
        // extra p tag in its cells.
        QList<HtmlColumn> cols;
        cols << HtmlColumn{0, QStringLiteral("Cím"), 150, HtmlColumn::Left}
             << HtmlColumn{1, QStringLiteral("Szám"), 50, FieldAlignment(fx.q, 1)};
        // The time is handed in, so the line near the foot of the page is the same on each run and
        // the whole page can be compared text by text.
        HtmlPageInfo info{QStringLiteral("Tom & Jerry <2>"), 200,
                          QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))};
        QList<int> progress;
        const QStringList page = BuildHtmlPage(fx.q, cols, info, [&](int r) { progress << r; });
        const QStringList expected{
            "<html>",
            "",
            "<head>",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">",
            "<title>Tom &amp; Jerry &lt;2&gt;</title>",
            "",
            "</head>",
            "",
            "<body>",
            "<p><strong><font face=\"Verdana\" size=\"2\">Tom &amp; Jerry &lt;2&gt;</font></strong></p>",
            "<p><strong><font face=\"Verdana\" size=\"1\"></font></strong></p>",
            "<div align=\"center\"><center>",
            "",
            "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"90%\">",
            "  <tr>",
            "    <td width=\"75%\" bgcolor=\"#C0C0C0\"><font face=\"Verdana\" "
            "size=\"1\"><strong>Cím</strong></font></td>",
            "    <td width=\"25%\" bgcolor=\"#C0C0C0\"><font face=\"Verdana\" size=\"1\"><strong><p "
            "align=\"right\">Szám</strong></font></td>",
            "  </tr>",
            "  <tr>",
            "    <td width=\"75%\"><font face=\"Verdana\" size=\"1\">a</font></td>",
            "    <td width=\"25%\"><font face=\"Verdana\" size=\"1\"><p align=\"right\">007</font></td>",
            "  </tr>",
            "  <tr>",
            "    <td width=\"75%\"><font face=\"Verdana\" size=\"1\">b;\"c'd</font></td>",
            "    <td width=\"25%\"><font face=\"Verdana\" size=\"1\"><p align=\"right\"></font></td>",
            "  </tr>",
            "</table>",
            "</center></div>",
            "",
            "<p><font face=\"Verdana\" size=\"1\">Összesen 2 sor.</font></p>",
            "",
            "<p><font face=\"Verdana\" size=\"1\">2024.01.02 03:04:05</font></p>",
            "",
            "<p><font face=\"Courier New\" size=\"1\">Tov Tekavo - otthoni célra 1.0.0.1</font></p>",
            "",
            "</body>",
            "</html>"};
        QCOMPARE(page, expected);
        QVERIFY(progress.isEmpty()); // only every 10th row

        // Written in code page 1250 with CR LF, the folder made when missing.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("uj/mappa/k_nyvek.htm"));
        WriteCp1250Lines(file, page, true);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("<html>\r\n\r\n<head>\r\n"));
        // The literal can go on directly after \xd6 because "s" is not a hexadecimal digit; a
        // letter from a to f would be read as part of the escape.
        QVERIFY(bytes.contains("\xd6sszesen 2 sor.")); // "Ö" in code page 1250
        QVERIFY(bytes.endsWith("</html>\r\n"));
    }

    // Every character is written as the code page 1250 encoder gives it line by line:
    // each of the Basic Multilingual Plane, pairs beyond it and lone halves of a pair.
    void cp1250EveryCharacter()
    {
        QStringList lines;
        QString line;
        for (int c = 1; c < 0x10000; ++c) {
            // Halves of surrogate pairs are no characters by themselves and get lines of their own
            // below. CR and LF are left out because they would break a line in two when the file
            // is read back.
            if (c >= 0xD800 && c < 0xE000)
                continue;
            if (c != '\r' && c != '\n')
                line += QChar(char16_t(c));
            if (line.size() == 997) {
                lines << line;
                line.clear();
            }
        }
        // The unfinished last line goes in first, then a full pair, a high half before a letter, a
        // low half after one, and ordinary Hungarian text.
        lines << line << QStringLiteral("a\U0001F600b") << QString(QChar(0xD800)) + QStringLiteral("x")
              << QStringLiteral("y") + QChar(0xDC00) << QStringLiteral("Őrült ész");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("k.txt"));
        const qint64 missing = WriteCp1250Lines(file, lines);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Read back, every character is itself or, when the code page lacks it, one "?".
        QStringList back = FromCp1250(bytes).split(QStringLiteral("\r\n"));
        // The file ends with CR LF, so splitting it leaves one empty piece after the last line. It
        // is taken off before the line counts are compared.
        QCOMPARE(back.takeLast(), QString());
        QCOMPARE(back.size(), lines.size());
        qint64 replaced = 0;
        for (int i = 0; i < lines.size(); ++i) {
            // Counts a surrogate pair as one code, so the equal sizes prove that a character
            // beyond the plane became one "?" and not two. A lone half turns into U+FFFD here,
            // which the code page lacks as well.
            const QList<uint> codes = lines.at(i).toUcs4();
            const QString& got = back.at(i);
            QCOMPARE(got.size(), codes.size());
            for (int k = 0; k < codes.size(); ++k) {
                // A question mark that was in the text compares equal and is not counted as
                // replaced, which keeps the count comparable with the one the writer returns.
                if (got.at(k).unicode() == codes.at(k))
                    continue;
                QCOMPARE(got.at(k), QChar(u'?'));
                ++replaced;
            }
        }
        // Proves that the comparison really met characters the code page lacks; with none, the
        // equality of the two counts below would say little.
        QVERIFY(replaced > 1000);
        QCOMPARE(missing, replaced);
        // The encoder's substitute byte is never written: 0x1A only for U+001A itself.
        QCOMPARE(bytes.count('\x1a'), 1);
        // The collector in memory and the file writer must agree in both the bytes and the count.
        Cp1250Lines mem;
        for (const QString& l : lines)
            mem.add(l);
        QCOMPARE(mem.bytes(), bytes);
        QCOMPARE(mem.missing(), missing);
    }

    // Characters the code page lacks: "?" in text files, a character reference in HTML.
    void missingCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<int>("missing");
        QTest::newRow("euro is in the code page")
            << QStringLiteral("€ 5") << QByteArray("\x80 5") << QByteArray("\x80 5") << 0;
        QTest::newRow("Hungarian") << QStringLiteral("Őrült ű") << QByteArray("\xd5r\xfclt \xfb")
                                   << QByteArray("\xd5r\xfclt \xfb") << 0;
        QTest::newRow("Cyrillic") << QStringLiteral("Ж") << QByteArray("?") << QByteArray("&#1046;") << 1;
        // Character references carry the code in decimal: U+0416 is 1046 and U+1F600 is 128512. A
        // pair counts as one missing character. A lone half has no code that may be written, so
        // the next row expects 65533, the replacement character U+FFFD.
        QTest::newRow("beyond the plane")
            << QStringLiteral("a\U0001F600b") << QByteArray("a?b") << QByteArray("a&#128512;b") << 1;
        QTest::newRow("half of a pair") << QString(QChar(0xD800)) + QStringLiteral("x") << QByteArray("?x")
                                        << QByteArray("&#65533;x") << 1;
        QTest::newRow("mixed") << QStringLiteral("Ж😀€ő") << QByteArray("??\x80\xf5")
                               << QByteArray("&#1046;&#128512;\x80\xf5") << 2;
    }
    void missingCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, html);
        QFETCH(int, missing);
        Cp1250Lines p;
        p.add(text);
        QCOMPARE(p.bytes(), plain + "\r\n");
        QCOMPARE(p.missing(), qint64(missing));
        Cp1250Lines h(MissingChar::CharRef);
        h.add(text);
        QCOMPARE(h.bytes(), html + "\r\n");
        // Starts at -1 so that the rows with nothing missing prove the call stores a 0 and does
        // not leave the variable untouched.
        qint64 n = -1;
        QCOMPARE(ToCp1250(text, &n), plain);
        QCOMPARE(n, qint64(missing));
        QCOMPARE(Cp1250Representable(text), FromCp1250(plain));
    }

    // The page, the delimited file and the label line never carry the control byte.
    void missingCharactersInExports()
    {
        ExportFixture fx;
        fx.store.exec(QStringLiteral("UPDATE t SET a = 'Zene € Ж 😀' WHERE n = 7"));
        // The fixture had opened the query before the update, so it is opened again to read the
        // changed text.
        fx.q.close();
        fx.q.open();
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("k.htm"));
        // Title, heading and cell each hold a character the code page lacks, since each of them
        // reaches the page by its own way.
        WriteHtmlPage(fx.q, {HtmlColumn{0, QStringLiteral("Cím Ж"), 10, HtmlColumn::Left}},
                      {QStringLiteral("Lista 😀"), 10, {}}, page);
        QFile h(page);
        QVERIFY(h.open(QIODevice::ReadOnly));
        const QByteArray html = h.readAll();
        QVERIFY(html.contains("<title>Lista &#128512;</title>"));
        QVERIFY(html.contains("C\xedm &#1046;</strong>"));
        QVERIFY(html.contains("Zene \x80 &#1046; &#128512;</font></td>"));
        QVERIFY(!html.contains('\x1a'));

        const QString csv = dir.filePath(QStringLiteral("k.csv"));
        QCOMPARE(DelimitedLines(fx.q, {}, {}).write(csv), qint64(2));
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QByteArray text = c.readAll();
        QVERIFY(text.contains("Zene \x80 ? ?;"));
        QVERIFY(!text.contains('\x1a'));
        QVERIFY(MissingCharsNote(2).contains(QStringLiteral("2 karakter")));
        QVERIFY(MissingCharsNote(0).isEmpty());

        qint64 missing = 0;
        // Two characters are missing over all the values together: one in the first and one in the
        // third. The euro sign is in the code page and does not count, and the empty QVariant adds
        // nothing.
        const QByteArray label =
            LabelCommandLine(QStringLiteral("P"), {QStringLiteral("Ж"), QVariant(), QStringLiteral("€ 😀"), 1},
                             QStringLiteral("/l.lwl"), &missing);
        QCOMPARE(missing, qint64(2));
        QVERIFY(label.contains("polc_nev=?\""));
        QVERIFY(label.contains("cim=\x80 ?\""));
        QVERIFY(!label.contains('\x1a'));
    }

    // A file being written replaces the old one only when it is complete.
    void fileReplacedOnlyWhenComplete()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("k.csv"));
        WriteCp1250Lines(file, {QStringLiteral("régi")});
        {
            // Leaves the scope without commit(), so the destructor has to drop the 20000 lines.
            // The old content must still be there, and the folder listing shows that no partly
            // written file stays beside it.
            Cp1250File f(file);
            for (int i = 0; i < 20000; ++i)
                f.add(QStringLiteral("új sor %1").arg(i));
            // abandoned: an error on the way
        }
        QCOMPARE(ReadCp1250Lines(file), QStringList{QStringLiteral("régi")});
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("k.csv")});
        {
            Cp1250File f(file);
            f.add(QStringLiteral("új"));
            f.commit();
        }
        QCOMPARE(ReadCp1250Lines(file), QStringList{QStringLiteral("új")});
        // The constructor itself throws when the folder does not exist, so a caller learns of it
        // before adding a line.
        QVERIFY_THROWS_EXCEPTION(StoreError, Cp1250File(dir.filePath(QStringLiteral("nincs/k.csv"))));
    }

    // Every writer refuses the open catalogue's own files, reached by any name; the
    // catalogue is left byte for byte as it was.
    void catalogueNeverOverwritten_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<QString>("target"); // in the database folder, or "link" beside it
        const char* const writers[] = {"text", "page", "delimited", "workbook", "bytes", "sql file"};
        // The number is what the switch in the test picks its writer by, so the list of names,
        // this bound and the cases must stay in step; 5 falls to the default case.
        for (int w = 0; w < 6; ++w) {
            QTest::addRow("%s, catalogue", writers[w]) << w << QStringLiteral("tekavo.db");
            QTest::addRow("%s, link", writers[w]) << w << QStringLiteral("link");
        }
        QTest::newRow("text, journal") << 0 << QStringLiteral("tekavo.db-journal");
        QTest::newRow("bytes, use mark") << 4 << QStringLiteral("tekavo.use");
        QTest::newRow("workbook, journal") << 3 << QStringLiteral("tekavo.db-journal");
    }
    void catalogueNeverOverwritten()
    {
        QFETCH(int, writer);
        QFETCH(QString, target);
        TEKAVO_FOLDER_ONLY("the catalogue's own files in its folder: a server catalogue has none");
        ExportFixture fx;
        const QString db = fx.store.databaseFile();
        QString path = QDir(fx.folder).filePath(target);
        if (target == QLatin1String("link")) {
            // The link lies outside the catalogue's folder and has a harmless name, so a check of
            // the path's text would not notice it; the writer has to follow the link to its
            // target.
            path = fx.dir.filePath(QStringLiteral("ki.csv"));
            QVERIFY(QFile::link(db, path));
        }
        // Taken after the fixture and the link are set up, so a difference found later comes from
        // the writer alone.
        const QMap<QString, QByteArray> before = folderBytes(fx.folder);
        try {
            switch (writer) {
            case 0:
                WriteCp1250Lines(path, {QStringLiteral("x")});
                break;
            case 1:
                WriteHtmlPage(fx.q, {}, {QStringLiteral("X"), 10, {}}, path);
                break;
            case 2:
                DelimitedLines(fx.q, {}, {}).write(path);
                break;
            case 3:
                WriteWorkbook(fx.q, {}, path);
                break;
            case 4:
                WriteFileBytes(path, "x");
                break;
            default:
                WriteSqlFile(path, QStringLiteral("SELECT 1"), SqlFileEncoding::Cp1250);
            }
            // Reached only when the writer did not throw; the macro records the failure and leaves
            // the test.
            QFAIL("written");
        } catch (const StoreError& e) {
            // The text is checked too, because a StoreError for another reason, such as a file
            // that cannot be opened, would not prove the refusal.
            QVERIFY2(e.message().contains(QStringLiteral("a katalógus saját fájlja")),
                     qPrintable(e.message()));
        }
        QCOMPARE(folderBytes(fx.folder), before);
        // Three outcomes are right: the link is still a link and was not replaced by a file, the
        // catalogue itself naturally exists, and a journal or use mark that was the target has not
        // been created.
        QVERIFY(QFileInfo(path).isSymLink() || target == QLatin1String("tekavo.db") || !QFile::exists(path));
        // The same name in another folder is an ordinary file.
        QTemporaryDir other;
        WriteFileBytes(other.filePath(QStringLiteral("tekavo.db")), "x");
    }

    // A workbook replaces the old file only when it is complete; nothing is left beside it.
    void workbookReplacedOnlyWhenComplete()
    {
        ExportFixture fx;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.xlsx"));
        WriteFileBytes(file, "régi");
        // The callback throws at row 1, when the writing has already begun. The error must come
        // through to the caller and the old file must keep its content.
        QVERIFY_THROWS_EXCEPTION(StoreError, WriteWorkbook(fx.q, {}, file, [](int row) -> bool {
                                     if (row == 1)
                                         throw StoreError(QStringLiteral("megszakadt"));
                                     return true;
                                 }));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("régi"));
        f.close();
        // Hidden files are listed as well, so a temporary file with a leading dot would be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("t.xlsx")});

        WriteWorkbook(fx.q, {}, file);
        QCOMPARE(unzipSheet(file).size(), 3);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("t.xlsx")});
        // A new workbook gets the permissions of any new file, not a temporary file's.
        const QString fresh = dir.filePath(QStringLiteral("uj.xlsx"));
        WriteWorkbook(fx.q, {}, fresh);
        QCOMPARE(QFile::permissions(fresh), QFile::permissions(file));
        const QString plain = dir.filePath(QStringLiteral("plain.txt"));
        QFile p(plain);
        QVERIFY(p.open(QIODevice::WriteOnly));
        p.close();
        QCOMPARE(QFile::permissions(fresh), QFile::permissions(plain));
    }

    void htmlEmptyView()
    {
        ExportFixture fx;
        Query q(&fx.store);
        // The condition is false for each row, so the query has its fields but no rows.
        q.setSql(QStringLiteral("SELECT a FROM t WHERE 1 = 0"));
        q.open();
        const QStringList page = BuildHtmlPage(q, {HtmlColumn{0, QStringLiteral("A"), 10, HtmlColumn::Left}},
                                               {QStringLiteral("X"), 10, {}});
        const int table = int(page.indexOf(
            QStringLiteral("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"90%\">")));
        // Counted from the table line: +1 opens the heading row, +2 is its single cell, +3 closes
        // it. The table must end directly after that, with no empty row for the missing data.
        QCOMPARE(page.at(table + 3), QStringLiteral("  </tr>"));
        QCOMPARE(page.at(table + 4), QStringLiteral("</table>"));
        QVERIFY(
            page.contains(QStringLiteral("<p><font face=\"Verdana\" size=\"1\">Összesen 0 sor.</font></p>")));
    }

    void mailArguments()
    {
        // The arguments form a list and not a command text, so the path with a blank in it stays
        // one argument without quoting.
        QCOMPARE(MailArguments(QStringLiteral("Html küldés"), QStringLiteral("Html küldés"),
                               QStringLiteral("/t/a b.htm")),
                 QStringList({"--utf8", "--subject", "Html küldés", "--body", "Html küldés", "--attach",
                              "/t/a b.htm"}));
        // When an address is given it comes last, joined with the name as "name <address>".
        QCOMPARE(MailArguments(QStringLiteral("s"), QStringLiteral("b"), QString(), QStringLiteral("x@y.hu"),
                               QStringLiteral("X Y"))
                     .last(),
                 QStringLiteral("X Y <x@y.hu>"));
    }

    void delimited_data()
    {
        // The numbers are indexes into the options. As the rows show, separators 0 to 3 are ";",
        // tab, "," and "|", and qualifiers 0 to 2 are the double quote, the apostrophe and none. A
        // separator follows each field, the last one included.
        QTest::addColumn<int>("sep");
        QTest::addColumn<int>("qual");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("noHeader");
        QTest::addColumn<QStringList>("lines");
        // NULL gives an empty field for text, number and date, but memo and blob fields print BLOB
        // even when they are NULL, as the second data line shows.
        QTest::newRow("defaults") << 0 << 2 << false << false << false
                                  << QStringList{"Név;n;m;b;f;d;", "a;7;BLOB;BLOB;1,5;2024.03.05;",
                                                 "b;\"c'd;;BLOB;BLOB;;;"};
        // Only the qualifier in use is doubled inside a text: here the double quote is and the
        // apostrophe stays single. With the apostrophe as qualifier, in the next row, it is the
        // other way round.
        QTest::newRow("double quotes, doubled inside")
            << 0 << 0 << false << false << false
            << QStringList{"\"Név\";\"n\";\"m\";\"b\";\"f\";\"d\";",
                           "\"a\";\"7\";\"BLOB\";\"BLOB\";\"1,5\";\"2024.03.05\";",
                           "\"b;\"\"c'd\";\"\";\"BLOB\";\"BLOB\";\"\";\"\";"};
        QTest::newRow("apostrophe, tab, field names")
            << 1 << 1 << false << true << false
            << QStringList{"'a'\t'n'\t'm'\t'b'\t'f'\t'd'\t",
                           "'a'\t'7'\t'BLOB'\t'BLOB'\t'1,5'\t'2024.03.05'\t",
                           "'b;\"c''d'\t''\t'BLOB'\t'BLOB'\t''\t''\t"};
        // With the multi-line option a memo gives its own text, so a NULL memo becomes empty
        // instead of BLOB. The blob field prints BLOB as before.
        QTest::newRow("memo joined, no header, comma")
            << 2 << 2 << true << false << true
            << QStringList{"a,7,x|y,BLOB,1,5,2024.03.05,", "b;\"c'd,,,BLOB,,,"};
        QTest::newRow("pipe separator in memo becomes comma")
            << 3 << 2 << true << false << true
            << QStringList{"a|7|x,y|BLOB|1,5|2024.03.05|", "b;\"c'd|||BLOB|||"};
    }
    void delimited()
    {
        QFETCH(int, sep);
        QFETCH(int, qual);
        QFETCH(bool, multi);
        QFETCH(bool, names);
        QFETCH(bool, noHeader);
        QFETCH(QStringList, lines);
        ExportFixture fx;
        DelimitedOptions o;
        o.separator = SeparatorOption(sep);
        o.qualifier = QualifierOption(qual);
        o.multiLine = multi;
        o.fieldNames = names;
        o.noHeader = noHeader;
        QCOMPARE(DelimitedLines(fx.q, {}, o).build(), lines);
    }

    // A text that holds a line break follows the memo rule: "BLOB" unless the multi-line
    // option joins its lines with "|"; every row stays one line of the file.
    void multiLineText_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("sep");
        QTest::addColumn<int>("qual");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("defaults") << false << 0 << 2
                                  << QStringList{"c;lista;", "1;BLOB;", "2;egy sor;", "3;BLOB;", "4;BLOB;"};
        // CR LF, a lone CR and a lone LF each count as one break, so the last record becomes
        // p|q|r. A break at the end of the text adds nothing: the first gives A-1|B-2 without a
        // trailing "|". In a joined text the separator is replaced by a comma, so x;y becomes x,y;
        // with "|" as separator the next row keeps the ";" and joins with commas.
        QTest::newRow("joined") << true << 0 << 2
                                << QStringList{"c;lista;", "1;A-1|B-2;", "2;egy sor;", "3;x,y|z;",
                                               "4;p|q|r;"};
        QTest::newRow("joined, quoted, pipe")
            << true << 3 << 0
            << QStringList{"\"c\"|\"lista\"|", "\"1\"|\"A-1,B-2\"|", "\"2\"|\"egy sor\"|", "\"3\"|\"x;y,z\"|",
                           "\"4\"|\"p,q,r\"|"};
    }
    void multiLineText()
    {
        QFETCH(bool, multi);
        QFETCH(int, sep);
        QFETCH(int, qual);
        QFETCH(QStringList, lines);
        CatalogueFixture fx;
        fx.store.execScript(QStringLiteral(
            "CREATE TABLE cd (c INTEGER, lista VARCHAR(2000));"
            "INSERT INTO cd VALUES (1, 'A-1' || char(13) || char(10) || 'B-2' || char(13) || char(10));"
            "INSERT INTO cd VALUES (2, 'egy sor');"
            "INSERT INTO cd VALUES (3, 'x;y' || char(10) || 'z');"
            "INSERT INTO cd VALUES (4, 'p' || char(13) || 'q' || char(10) || 'r');"));
        Query q(&fx.store);
        q.setSql(QStringLiteral("SELECT c, lista FROM cd ORDER BY c"));
        q.open();
        DelimitedOptions o;
        o.multiLine = multi;
        o.separator = SeparatorOption(sep);
        o.qualifier = QualifierOption(qual);
        const DelimitedLines d(q, {}, o);
        QCOMPARE(d.build(), lines);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cd.csv"));
        // The same object has already built its lines once, so this also checks that the query can
        // be run through a second time.
        d.write(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Exactly one CR and one LF for each line: a break that slipped through from the data
        // would raise one of the counts.
        QCOMPARE(bytes.count('\n'), lines.size());
        QCOMPARE(bytes.count('\r'), lines.size());
    }

    void delimitedCheckedAndStopped()
    {
        ExportFixture fx;
        // Unchecked fields are left out; with none checked the lines are empty but there.
        QCOMPARE(DelimitedLines(fx.q, {false, true, false, false, false, false}, {}).build(),
                 QStringList({"n;", "7;", ";"}));
        QCOMPARE(DelimitedLines(fx.q, QList<bool>(6, false), {}).build(), QStringList({"", "", ""}));
        // Stopped after the first row: the header and that row.
        QCOMPARE(DelimitedLines(fx.q, {true}, {}).build([](int r) { return r < 1; }).size(), 2);
    }

    void clipboardLines()
    {
        ExportFixture fx;
        fx.store.exec(
            QStringLiteral("UPDATE t SET a = 'p\\q' || char(10) || 'r' || char(9) || 's' WHERE n = 7"));
        fx.q.close();
        fx.q.open();
        DelimitedOptions o;
        // The clipboard form does not use the qualifier: it is set here, yet the expected lines
        // have no quotes around the fields.
        o.qualifier = QStringLiteral("\"");
        o.multiLine = true;
        const QStringList lines = DelimitedLines(fx.q, {}, o, DelimitedLines::Target::Clipboard).build();
        QCOMPARE(lines.at(0), QStringLiteral("Név\tn\tm\tb\tf\td\t"));
        // A backslash is written twice and a line break as backslash and "n", so one record stays
        // one line. The heading line ends with a tab, the data lines do not.
        QCOMPARE(lines.at(1), QStringLiteral("p\\\\q\\nr\ts\t7\tx\\ny\tBLOB\t1,5\t2024.03.05"));
        QCOMPARE(lines.at(2), QStringLiteral("b;\"c'd\t\t\tBLOB\t\t"));
    }

    void workbookNames_data()
    {
        // The ending is recognised in upper, lower or mixed case. An old-style name gets one more
        // letter, whose case follows the last letter: XLS becomes XLSX, but Xls becomes Xlsx. Only
        // the end of the name counts, not a folder called x.xls.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("workbook");
        QTest::addColumn<QString>("written");
        QTest::newRow("csv") << "a.csv" << false << "a.csv";
        QTest::newRow("xls") << "a.xls" << true << "a.xlsx";
        QTest::newRow("XLS") << "A.XLS" << true << "A.XLSX";
        QTest::newRow("Xls") << "a.Xls" << true << "a.Xlsx";
        QTest::newRow("xlsx") << "a.xLsX" << true << "a.xLsX";
        QTest::newRow("xls in folder name") << "x.xls/a.txt" << false << "x.xls/a.txt";
    }
    void workbookNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, workbook);
        QFETCH(QString, written);
        QCOMPARE(IsWorkbookName(name), workbook);
        if (workbook)
            QCOMPARE(WorkbookPath(name), written);
    }

    void workbookReadBack()
    {
        ExportFixture fx;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.xlsx"));
        int steps = 0;
        // The flags leave out the fifth field, f, so the sheet has five columns. The callback must
        // return true to let the writing go on; it is called once for each data row, hence two
        // steps for three sheet rows.
        WriteWorkbook(fx.q, {true, true, true, true, false, true}, file, [&](int) {
            ++steps;
            return true;
        });
        QCOMPARE(steps, 2);
        const QStringList rows = unzipSheet(file);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0), QStringLiteral("Név|n|m|b|d"));
        QVERIFY(rows.at(1).startsWith(QStringLiteral("a|7|x")));
        // Worked out: 1 January 2024 is day 45292 in a spreadsheet's count, and 5 March comes 31 +
        // 29 + 4 = 64 days later, so 45356.
        QVERIFY(rows.at(1).endsWith(QStringLiteral("\ny|BLOB|45356"))); // the date as a serial number
        QCOMPARE(rows.at(2), QStringLiteral("b;\"c'd|BLOB"));           // empty cells are not written

        // A folder that is not there: an error with the reason, nothing written.
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 WriteWorkbook(fx.q, {}, dir.filePath(QStringLiteral("nincs/t.xlsx"))));
    }

    void scriptStatements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        // A statement keeps its closing ";" and whatever stands before it since the last cut, so
        // the second one begins with a blank. For the same reason a comment in front of a
        // statement stays part of it, while one after the last statement is dropped.
        QTest::newRow("two") << "UPDATE a SET x=1; UPDATE b SET y=2;"
                             << QStringList{"UPDATE a SET x=1;", " UPDATE b SET y=2;"};
        QTest::newRow("text after the last ; is not run")
            << "UPDATE a SET x=1; UPDATE b SET y=2" << QStringList{"UPDATE a SET x=1;"};
        QTest::newRow("; in a string")
            << "INSERT INTO t VALUES ('a;b');" << QStringList{"INSERT INTO t VALUES ('a;b');"};
        QTest::newRow("; in comments")
            << "-- a;b\nDELETE FROM t; /* c;d */" << QStringList{"-- a;b\nDELETE FROM t;"};
        QTest::newRow("empty statements") << ";;\n;" << QStringList{};
        // The ";" inside the body does not end the statement; only the one after END does.
        QTest::newRow("trigger body")
            << "CREATE TRIGGER r AFTER INSERT ON t BEGIN UPDATE t SET a=1; END;"
            << QStringList{"CREATE TRIGGER r AFTER INSERT ON t BEGIN UPDATE t SET a=1; END;"};
    }
    void scriptStatements()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(ScriptStatements(script), statements);
    }

    // Cutting a script is linear in its length, also where no statement ever ends.
    void scriptSplitIsLinear_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("statements");
        // Asking anew at each ";" whether the whole text so far is complete would read about
        // 400000 × 400000 / 2, or 80 billion, bytes here. The time limit in the test can be met
        // only by a splitter that keeps its state as it goes forward.
        const QString semis(400000, QLatin1Char(';'));
        QTest::newRow("unclosed string") << QStringLiteral("UPDATE t SET a = 'x") + semis << 1;
        QTest::newRow("unclosed comment") << QStringLiteral("DELETE FROM t /*") + semis << 1;
        QTest::newRow("trigger without END") << QStringLiteral("CREATE TRIGGER r AFTER INSERT ON t BEGIN ") +
                                                    QStringLiteral("SELECT 1;").repeated(100000)
                                             << 1;
        QTest::newRow("many statements")
            << QStringLiteral("UPDATE t SET a = 1;\n").repeated(100000) << 100000;
    }
    void scriptSplitIsLinear()
    {
        QFETCH(QString, script);
        QFETCH(int, statements);
        QElapsedTimer t;
        t.start();
        const QStringList got = ScriptStatements(script);
        QVERIFY2(t.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
        QCOMPARE(got.size(), statements);
    }

    // The statement ends are where SQLite's own sqlite3_complete() sees them, on
    // generated scripts full of quotes, comments, brackets and trigger words.
    void scriptSplitMatchesSqlite()
    {
        // Words such as "endx" and "_end" look like keywords but are not, so the splitter has to
        // compare whole words. The ";" is listed twice and is therefore drawn twice as often as
        // another piece.
        static const char* const pieces[] = {
            "a",   " ",       "\n",     "\t",     "\v",   ";",         ";",       "'",       "\"",
            "`",   "[",       "]",      "--",     "/*",   "*/",        "-",       "/",       "*",
            "é",   "x$1",     "create", "CREATE", "temp", "TEMPORARY", "trigger", "Trigger", "end",
            "END", "explain", "begin",  "select", "1",    "''",        "endx",    "_end"};
        constexpr int count = int(sizeof(pieces) / sizeof(pieces[0]));
        // A fixed seed gives the same scripts on each run, so a script that fails can be met
        // again.
        QRandomGenerator rng(20261214);
        for (int n = 0; n < 20000; ++n) {
            QString script;
            const int len = 1 + int(rng.bounded(24));
            for (int k = 0; k < len; ++k) {
                script += QString::fromUtf8(pieces[rng.bounded(count)]);
                // A blank follows about one piece in three, so pieces both run together into new
                // words and stand apart as keywords.
                if (rng.bounded(3) == 0)
                    script += QLatin1Char(' ');
            }
            QCOMPARE(ScriptStatements(script), sqliteStatements(script));
        }
    }

    void labelCommandLine()
    {
        // The order is shelf, author, title and number, as the names in the expected line show. An
        // empty value still gets its argument, with nothing after the "=".
        LabelValues v{QVariant(), QStringLiteral("Écsi é"), QStringLiteral("őű \"x\" 100%\r\nvége"), 42};
        const QByteArray line =
            LabelCommandLine(QStringLiteral("DYMO 450"), v, QStringLiteral("/c/ugyf.lwl"));
        // In the title quotes and percent signs are doubled, and CR and LF each become a blank,
        // hence the two blanks before the last word. The accented letters of the values have their
        // code page 852 bytes here, 0x82 for "é". The literal is cut after \x90 because the "c"
        // that follows would be read as a hexadecimal digit.
        QCOMPARE(line, QByteArray("printlabel /printer \"DYMO 450\" /tray 0 /copies 1 /objdata \"polc_nev=\" "
                                  "/objdata \"szerzo=\x90"
                                  "csi \x82\" /objdata \"cim=\x8b\xfb \"\"x\"\" 100%%  v\x82ge\" "
                                  "/objdata \"sorszam=42\" \"/c/ugyf.lwl\""));
        QCOMPARE(LabelNumberText(42), QStringLiteral("00000042"));
        const QList<QByteArray> args =
            LabelArguments(QStringLiteral("DYMO 450"), v, QStringLiteral("/c/ugyf.lwl"));
        // Six arguments for printer, tray and copies, then four pairs of /objdata and a value,
        // then the layout: 6 + 8 + 1 = 15. The title is thus at index 11. These arguments reach
        // the tool directly, so quotes and percent signs are not doubled.
        QCOMPARE(args.size(), 15);
        QCOMPARE(args.at(11), QByteArray("cim=\x8b\xfb \"x\" 100%  v\x82ge"));
    }

    // The batch line, read as the command interpreter and the tool read it, gives the
    // tool the same arguments as the direct start: one a value, whatever it holds.
    void labelBatchLineQuoted_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quote and command") << QStringLiteral("Cím \"; del *.* & echo \"x");
        QTest::newRow("percent") << QStringLiteral("100% %PATH% %%");
        QTest::newRow("pipes and carets") << QStringLiteral("a | b > c ^ d & e");
        QTest::newRow("backslash before a quote") << QStringLiteral("a\\\"b\\\\\" c");
        // Put in quotes as it stands, the last backslash would turn the closing quote into a
        // literal one and join the next argument to this one; it has to be doubled.
        QTest::newRow("backslash at the end") << QStringLiteral("C:\\mappa\\");
        QTest::newRow("lone quote") << QStringLiteral("\"");
        QTest::newRow("line break") << QStringLiteral("egy\r\nkettő\" & x");
    }
    void labelBatchLineQuoted()
    {
        QFETCH(QString, value);
        const LabelValues v{value, value, value, 7};
        // Printer and layout hold quotes, a percent sign, backslashes and blanks as well, so the
        // quoting is checked at each place that takes free text.
        const QString printer = QStringLiteral("P \"%x%\\");
        const QString layout = QStringLiteral("C:\\cimke\\a \"b\".lwl");
        QList<QByteArray> expected = LabelArguments(printer, v, layout);
        // The batch line begins with the program's name, which the argument list does not contain.
        expected.prepend("printlabel");
        QCOMPARE(batchArguments(LabelCommandLine(printer, v, layout)), expected);
    }

    // The tool is started without a shell: a stand-in records exactly the arguments it got.
    void labelToolStarted()
    {
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString tool = QDir(bin).filePath(QStringLiteral("printlabel"));
        {
            QFile f(tool);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The arguments are written to a temporary name and renamed when complete. The test
            // waits for args.txt to appear, so it cannot read a half-written list.
            f.write("#!/bin/sh\npwd > where.txt\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.tmp\n"
                    "mv args.tmp args.txt\n");
        }
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
        LabelValues v{QStringLiteral("P1"), QStringLiteral("a$(touch hacked)"),
                      QStringLiteral("Cím \"; touch hacked2; echo \"%PATH%"), 7};
        const QString work = dir.filePath(QStringLiteral("settings"));
        QDir().mkpath(work);
        QVERIFY(StartDetachedBytes(
            "printlabel", LabelArguments(QStringLiteral("Nyomtató"), v, QStringLiteral("/x.lwl")), work));
        qputenv("PATH", oldPath);
        const QString argsFile = QDir(work).filePath(QStringLiteral("args.txt"));
        // The process is detached, so there is nothing to wait on; its output file is polled for
        // up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsFile), 5000);
        QFile f(argsFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> got = f.readAll().split('\n');
        // One argument stands on each line, so the indexes are those of the argument list: 1 the
        // printer, 9 the author, 11 the title, 14 the layout. The printer name keeps its code page
        // 1250 bytes, while the "í" of the title is 0xA1 as in code page 852.
        QCOMPARE(got.at(1), QByteArray("Nyomtat\xf3")); // the printer name in code page 1250
        QCOMPARE(got.at(9), QByteArray("szerzo=a$(touch hacked)"));
        QCOMPARE(got.at(11), QByteArray("cim=C\xa1m \"; touch hacked2; echo \"%PATH%"));
        QCOMPARE(got.at(14), QByteArray("/x.lwl"));
        // The tool runs in this folder, so a command carried out from one of the values would have
        // left its file here.
        QVERIFY(!QFile::exists(QDir(work).filePath(QStringLiteral("hacked"))));
        QVERIFY(!QFile::exists(QDir(work).filePath(QStringLiteral("hacked2"))));
        QVERIFY(!StartDetachedBytes("nincs-ilyen-program-xyz", {}, work));

        const QString bat = WriteLabelBatch(work, "printlabel x");
        QFile b(bat);
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("printlabel x\r\n"));
        QCOMPARE(QFileInfo(bat).fileName(), QStringLiteral("Dymo.bat"));
        b.close();

        // The batch file left behind, run by hand: a title that closes its quote runs nothing.
        const LabelValues payload{QStringLiteral("P1"), QStringLiteral("x"),
                                  QStringLiteral("Cím\"; touch hacked3; echo \""), 7};
        WriteLabelBatch(work,
                        LabelCommandLine(QStringLiteral("Nyomtató"), payload, QStringLiteral("/x.lwl")));
        // The list from the first start would satisfy the wait below at once, before the batch
        // file has done anything.
        QFile::remove(argsFile);
        QProcess sh;
        sh.setWorkingDirectory(work);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        sh.setProcessEnvironment(env);
        // A POSIX shell reads the batch file here. The quotes of the title are doubled in it, so
        // for this shell too the ";" stays inside a quoted part and no second command begins.
        sh.start(QStringLiteral("sh"), {QStringLiteral("Dymo.bat")});
        QVERIFY(sh.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsFile), 5000);
        QVERIFY(!QFile::exists(QDir(work).filePath(QStringLiteral("hacked3"))));
    }
};

// Starts the tests under a QCoreApplication, so they run without a display.
QTEST_GUILESS_MAIN(TestExportCore)
#include "test_exportcore.moc"
