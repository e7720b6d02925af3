/*
 * Turns the rows of a dataset into an HTML table page and builds the argument list for a mail
 * program. The streaming BuildHtmlPage does the main work: it prepares the header cells and the
 * opening markup of the body cells once, then hands finished lines to a callback while it walks
 * the rows. Its overload gathers those lines in a list, and WriteHtmlPage passes them to a
 * Cp1250File that is committed after the last one.
 */
#include "export/core/htmlpage.h"

#include "export/core/textfile.h"
#include "store/dataset.h"
#include "store/helpers.h"

#include <QDir>

namespace tekavo {

HtmlColumn::Align FieldAlignment(const Dataset& data, int field)
{
    // Tested before the list is indexed, since HtmlColumn::field is -1 by default and at() needs
    // an index inside the list.
    if (field < 0 || field >= data.fields().size())
        return HtmlColumn::Left;
    switch (data.fields().at(field).type) {
    case FieldType::AutoInc:
    case FieldType::Int:
    case FieldType::Float:
        return HtmlColumn::Right;
    default:
        return HtmlColumn::Left;
    }
}

int WidthPercent(int width, int gridWidth)
{
    // A grid without a width gives 0 percent and avoids the division by zero.
    if (gridWidth <= 0)
        return 0;
    // Widened before the multiplication, because an int would overflow at widths above about 21
    // million.
    const qint64 num = qint64(width) * 100;
    qint64 q = num / gridWidth;
    const qint64 r2 = 2 * (num % gridWidth);
    // The doubled remainder is compared with the divisor, so the rounding stays in integers. Width
    // 1 of 8 gives 12 with r2 equal to 8: a half, and 12 is even, so it stays. Width 3 of 8 gives
    // 37 with the same half, and the odd 37 becomes 38.
    if (r2 > gridWidth || (r2 == gridWidth && (q % 2) != 0))
        ++q;
    return int(q);
}

namespace {
// Appends the text as the page shows it: "<", ">" and "&" escaped.
void appendHtmlText(QString& out, QStringView text)
{
    // Start of the run not copied yet. For "a<b" the run "a" is copied at i = 1, then the entity,
    // and the tail "b" follows after the loop. Only the source is scanned, so the "&" of an
    // inserted entity is not escaped again. Double quotes pass unchanged: the result suits text
    // between tags, not attribute values.
    qsizetype done = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'<' && c != u'>' && c != u'&')
            continue;
        out += text.mid(done, i - done);
        out += c == u'<' ? QLatin1String("&lt;") : c == u'>' ? QLatin1String("&gt;") : QLatin1String("&amp;");
        done = i + 1;
    }
    out += text.mid(done);
}
} // namespace

QString HtmlText(const QString& text)
{
    QString out;
    appendHtmlText(out, text);
    return out;
}

QString HtmlProposedPath(const QString& htmlFolder, const QString& settingsFolder, const QString& listTitle)
{
    const QString folder = htmlFolder.isEmpty() ? settingsFolder : htmlFolder;
    // The extension is joined on first, so that SafeFileName gets the complete name.
    return QDir(folder).filePath(SafeFileName(listTitle + QStringLiteral(".htm")));
}

namespace {
QString prefix(HtmlColumn::Align a)
{
    switch (a) {
    case HtmlColumn::Right:
        return QStringLiteral("<p align=\"right\">");
    case HtmlColumn::Center:
        return QStringLiteral("<p align=\"center\">");
    default:
        return QString();
    }
}
} // namespace

// The sink has to be set, as it is called without a test; every10 may be empty.
void BuildHtmlPage(const Dataset& data, const QList<HtmlColumn>& columns, const HtmlPageInfo& info,
                   const std::function<void(const QString&)>& sink, const std::function<void(int)>& every10)
{
    const QString title = HtmlText(info.title);
    // Both lists run parallel to the columns: the row loop takes cellStart by column index, so
    // each column must add exactly one entry.
    QStringList head, cellStart;
    for (const HtmlColumn& c : columns) {
        const QString pct = QString::number(WidthPercent(c.width, info.gridWidth));
        head << QStringLiteral("    <td width=\"") + pct +
                    QStringLiteral("%\" bgcolor=\"#C0C0C0\"><font face=\"Verdana\" size=\"1\"><strong>") +
                    prefix(c.align) + HtmlText(c.title) + QStringLiteral("</strong></font></td>");
        cellStart << QStringLiteral("    <td width=\"") + pct +
                         QStringLiteral("%\"><font face=\"Verdana\" size=\"1\">") + prefix(c.align);
    }
    // Lets the page be written as a chain in which each << is one line for the sink. It holds only
    // a reference to the sink and buffers nothing.
    struct Out
    {
        const std::function<void(const QString&)>& f;
        Out& operator<<(const QString& s)
        {
            f(s);
            return *this;
        }
        Out& operator+=(const QStringList& s)
        {
            for (const QString& x : s)
                f(x);
            return *this;
        }
    } l{sink};
    // The + binds tighter than <<, so a line pieced together with + still reaches the sink as one
    // line, and an empty QString is a blank line. The charset named here has to match the bytes
    // WriteHtmlPage produces.
    l << QStringLiteral("<html>") << QString() << QStringLiteral("<head>")
      << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">")
      << QStringLiteral("<title>") + title + QStringLiteral("</title>") << QString()
      << QStringLiteral("</head>") << QString() << QStringLiteral("<body>")
      << QStringLiteral("<p><strong><font face=\"Verdana\" size=\"2\">") + title +
             QStringLiteral("</font></strong></p>")
      << QStringLiteral("<p><strong><font face=\"Verdana\" size=\"1\"></font></strong></p>")
      << QStringLiteral("<div align=\"center\"><center>") << QString()
      << QStringLiteral("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"90%\">");
    const QString trOpen = QStringLiteral("  <tr>"), trClose = QStringLiteral("  </tr>");
    const QLatin1String cellEnd("</font></td>");
    l << trOpen;
    l += head;
    l << trClose;
    // One line buffer for every cell of every row.
    QString cell;
    // Counts the rows for both the progress calls and the total under the table.
    int n = 0;
    data.forEachRow([&](const Dataset::Row& row) {
        l << trOpen;
        for (int c = 0; c < columns.size(); ++c) {
            const int f = columns.at(c).field;
            // Unlike clear(), this keeps the allocated memory for the next cell. If the sink kept
            // a copy of the string, Qt's implicit sharing gives this buffer new memory and leaves
            // the copy as it was.
            cell.resize(0);
            cell += cellStart.at(c);
            // A field index outside the row is formatted from an empty QVariant, so the row still
            // gets one cell for each column.
            appendHtmlText(cell, data.formatValue(f, f >= 0 && f < row.size() ? row.at(f) : QVariant()));
            cell += cellEnd;
            l << cell;
        }
        l << trClose;
        ++n;
        // With 25 rows this runs at 10 and 20; the last five are reported only by the total.
        if (every10 && n % 10 == 0)
            every10(n);
        return true;
    });
    l << QStringLiteral("</table>") << QStringLiteral("</center></div>") << QString()
      << QStringLiteral("<p><font face=\"Verdana\" size=\"1\">Összesen ") + QString::number(n) +
             QStringLiteral(" sor.</font></p>")
      << QString()
      << QStringLiteral("<p><font face=\"Verdana\" size=\"1\">") +
             info.stamp.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")) + QStringLiteral("</font></p>")
      << QString()
      << QStringLiteral(
             "<p><font face=\"Courier New\" size=\"1\">Tov Tekavo - otthoni célra 1.0.0.1</font></p>")
      << QString() << QStringLiteral("</body>") << QStringLiteral("</html>");
}

QStringList BuildHtmlPage(const Dataset& data, const QList<HtmlColumn>& columns, const HtmlPageInfo& info,
                          const std::function<void(int)>& every10)
{
    QStringList lines;
    BuildHtmlPage(
        data, columns, info, [&lines](const QString& s) { lines << s; }, every10);
    return lines;
}

void WriteHtmlPage(const Dataset& data, const QList<HtmlColumn>& columns, const HtmlPageInfo& info,
                   const QString& path, const std::function<void(int)>& every10)
{
    // A character the page's code page lacks is written as a character reference.
    Cp1250File file(path, true, MissingChar::CharRef);
    BuildHtmlPage(
        data, columns, info, [&file](const QString& s) { file.add(s); }, every10);
    // Has to come last: the file may still hold lines in its buffer, and an exception from the
    // build or from every10 leaves without reaching it.
    file.commit();
}

QStringList MailArguments(const QString& subject, const QString& body, const QString& attachment,
                          const QString& recipientAddress, const QString& recipientName)
{
    // Each option and each value is an argument of its own, so spaces and quotes in the subject or
    // body need no escaping here.
    QStringList a{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--body"),
                  body};
    if (!attachment.isEmpty())
        a << QStringLiteral("--attach") << attachment;
    // A name without an address is ignored; an address without a name is passed bare. Name and
    // address together form one argument.
    if (!recipientAddress.isEmpty())
        a << (recipientName.isEmpty()
                  ? recipientAddress
                  : recipientName + QStringLiteral(" <") + recipientAddress + QLatin1Char('>'));
    return a;
}

} // namespace tekavo
