/*
 * Turns typed, pasted or scanned ISBN lines into rows of a list, looks them up through a queue and
 * stores the found ones as books. Text goes from the input box through takeLines() and addIsbn()
 * into m_entries; the queue's signals come back to lookedUp() and cover(), which find their entry
 * through m_byIsbn, and add() hands the found entries to ImportIsbnBooks. Entries and table rows
 * are only ever appended, one of each per line, so an entry's index and its row number stay equal
 * and valid while the dialog lives.
 */
#include "import/gui/tfrm_isbnimport.h"

#include "store/storeerror.h"
#include "ui/messages.h"
#include "ui/slots.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tekavo {

namespace {
// The first value with that column name wins; an answer without the column gives an empty string,
// which leaves the cell blank.
QString answerText(const IsbnAnswer& a, const QString& column)
{
    for (const IsbnAnswer::Value& v : a.values)
        if (v.column == column)
            return v.text;
    return QString();
}
} // namespace

Tfrm_IsbnImport::Tfrm_IsbnImport(Store& store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("Tfrm_IsbnImport"));
    setWindowTitle(QStringLiteral("ISBN lista"));
    resize(820, 560);
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(
        QStringLiteral("ISBN számok (beillesztve vagy vonalkód-olvasóval, soronként egy, Enterrel lezárva):"),
        this));
    m_input = new QPlainTextEdit(this);
    m_input->setObjectName(QStringLiteral("memIsbn"));
    m_input->setMaximumHeight(m_input->fontMetrics().lineSpacing() * 4 + 12);
    m_input->setTabChangesFocus(true); // numbers and Enter only: Tab goes on to the list
    top->addWidget(m_input);
    m_list = new QTableWidget(0, 4, this);
    m_list->setObjectName(QStringLiteral("grdIsbn"));
    m_list->setAccessibleName(QStringLiteral("Beolvasott ISBN számok"));
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("ISBN"), QStringLiteral("Állapot"), QStringLiteral("Szerző"), QStringLiteral("Cím")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setTabKeyNavigation(false); // Tab goes on to the next control, the arrows move in the grid
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Widths that follow the font: a hyphenated ISBN-13, the longest state, a few names.
    const QFontMetrics fm = m_list->fontMetrics();
    const int em = fm.horizontalAdvance(QLatin1Char('M'));
    m_list->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("978-963-00-0000-0")) + 2 * em);
    m_list->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("hibás ISBN: hibás ellenőrző jegy")) + em);
    m_list->setColumnWidth(2, 14 * em);
    top->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblDarab"));
    buttons->addWidget(m_count, 1);
    m_add = new QPushButton(QStringLiteral("Felvesz"), this);
    m_add->setObjectName(QStringLiteral("btnFelvesz"));
    auto* close = new QPushButton(QStringLiteral("Mégsem"), this);
    close->setObjectName(QStringLiteral("btnMegsem"));
    buttons->addWidget(m_add);
    buttons->addWidget(close);
    top->addLayout(buttons);

    // When the stored ISBNs cannot be read, the message is shown and the dialog goes on with
    // m_stored empty, so no row is then marked as already in the catalogue.
    try {
        m_stored = StoredBookIsbns(store);
    } catch (const StoreError& e) {
        ShowError(e.message(), this);
    }
    connectCommand(m_input, &QPlainTextEdit::textChanged, this, QStringLiteral("IsbnChange"),
                   [this] { takeLines(); });
    connectCommand(&m_queue, &IsbnLookupQueue::resultReady, this, QStringLiteral("IsbnFound"),
                   [this](const IsbnLookupResult& result) { lookedUp(result); });
    connectCommand(&m_queue, &IsbnLookupQueue::coverReady, this, QStringLiteral("CoverFound"),
                   [this](const QString& isbn, const QByteArray& jpeg) { cover(isbn, jpeg); });
    connect(&m_queue, &IsbnLookupQueue::idle, this, &Tfrm_IsbnImport::updateButtons);
    connectCommand(m_add, &QPushButton::clicked, this, QStringLiteral("btnFelveszClick"), [this] { add(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

Tfrm_IsbnImport::~Tfrm_IsbnImport()
{
    // m_queue is declared before m_entries and m_byIsbn and is therefore destroyed after them;
    // cancelling here happens while the members its results are written to still exist.
    m_queue.cancel();
}

int Tfrm_IsbnImport::Execute(Store& store, QWidget* parent)
{
    Tfrm_IsbnImport f(store, parent);
    return f.exec() == QDialog::Accepted ? f.firstNewItem() : 0;
}

// Every finished line of the box goes to the list; what follows the last line end stays.
void Tfrm_IsbnImport::takeLines()
{
    // setPlainText() below changes the box and fires textChanged again; the flag turns that nested
    // call away.
    if (m_taking)
        return;
    const QString text = m_input->toPlainText();
    // Only text up to the last line end is taken, so a number still being typed is not checked
    // half-finished. With "111\n222\n33" end is 7: 111 and 222 are processed and 33 stays in the
    // box.
    const qsizetype end = text.lastIndexOf(QLatin1Char('\n'));
    if (end < 0)
        return;
    m_taking = true;
    const QStringList lines = text.left(end).split(QLatin1Char('\n'));
    m_input->setPlainText(text.mid(end + 1));
    // setPlainText() puts the cursor at the start; without this move the next typed or scanned
    // digits would land in front of the kept rest.
    m_input->moveCursor(QTextCursor::End);
    m_taking = false;
    QStringList wanted;
    for (const QString& l : lines) {
        const QString t = QString(l).remove(QLatin1Char('\r')).trimmed();
        if (t.isEmpty())
            continue;
        const QString isbn = addIsbn(t);
        if (!isbn.isEmpty())
            wanted << isbn;
    }
    // The accepted ISBNs of one change go to the queue in a single call, after their entries
    // exist, so that a result can find its entry.
    if (!wanted.isEmpty())
        m_queue.lookup(wanted);
    updateButtons();
}

// Each text gets a row and an entry, even a rejected one, whose isbn stays empty and found stays
// false, so that add() passes over it. The checks run in order: invalid, already in the catalogue,
// already on the list.
QString Tfrm_IsbnImport::addIsbn(const QString& text)
{
    Entry e;
    e.text = text;
    e.row = m_list->rowCount();
    m_list->insertRow(e.row);
    m_list->setItem(e.row, 0, new QTableWidgetItem(text));
    const IsbnCheck c = CheckIsbn(text);
    m_entries.append(e);
    if (!c.error.isEmpty()) {
        setStatus(e.row, QStringLiteral("hibás ISBN: %1").arg(c.error));
        return QString();
    }
    // Duplicates are compared by ISBN-13, so two spellings of one number meet: 0-306-40615-2 and
    // 978-0-306-40615-7 share the key 9780306406157.
    const QString key = Isbn13(c.isbn);
    if (m_stored.contains(key)) {
        setStatus(e.row, QStringLiteral("már a katalógusban"));
        return QString();
    }
    if (m_seen.contains(key)) {
        setStatus(e.row, QStringLiteral("már a listán"));
        return QString();
    }
    m_seen.insert(key);
    // The list holds a copy of e made by append(), so the ISBN must be written to that copy.
    // m_byIsbn uses the checked form, not the ISBN-13 key, because that form is returned for the
    // lookup and results are matched against it.
    m_entries.last().isbn = c.isbn;
    m_byIsbn.insert(c.isbn, int(m_entries.size() - 1));
    setStatus(e.row, QStringLiteral("keresés..."));
    m_list->scrollToBottom();
    return c.isbn;
}

// Replaces the three cells as a whole: a call without author and title blanks those two columns.
// The table owns the items and deletes the ones replaced.
void Tfrm_IsbnImport::setStatus(int row, const QString& status, const QString& author, const QString& title)
{
    m_list->setItem(row, 1, new QTableWidgetItem(status));
    m_list->setItem(row, 2, new QTableWidgetItem(author));
    m_list->setItem(row, 3, new QTableWidgetItem(title));
}

void Tfrm_IsbnImport::lookedUp(const IsbnLookupResult& r)
{
    // A result for an ISBN that is not on the list yields -1 and is ignored.
    const int i = m_byIsbn.value(r.isbn, -1);
    if (i < 0)
        return;
    Entry& e = m_entries[i];
    switch (r.status) {
    case IsbnLookupResult::Status::Found:
        e.found = true;
        e.answer = r.answer;
        setStatus(e.row, QStringLiteral("megtalálva"), answerText(r.answer, QStringLiteral("szerzo")),
                  answerText(r.answer, QStringLiteral("cim")));
        break;
    // Neither this case nor NoAnswer sets found, so such a row stays on the list but is not
    // imported.
    case IsbnLookupResult::Status::NotFound:
        setStatus(e.row, QStringLiteral("nem található"));
        break;
    case IsbnLookupResult::Status::NoAnswer:
        setStatus(e.row, QStringLiteral("nincs válasz: %1").arg(r.error));
        break;
    }
    updateButtons();
}

void Tfrm_IsbnImport::cover(const QString& isbn, const QByteArray& jpeg)
{
    const int i = m_byIsbn.value(isbn, -1);
    if (i < 0 || jpeg.isEmpty())
        return;
    m_entries[i].cover = jpeg;
    // Only the text of the state cell changes, as setStatus() would wipe the author and title. The
    // cell exists because addIsbn() fills it for every entry in m_byIsbn.
    m_list->item(m_entries[i].row, 1)->setText(QStringLiteral("megtalálva, borítóval"));
}

void Tfrm_IsbnImport::updateButtons()
{
    int found = 0;
    for (const Entry& e : std::as_const(m_entries))
        found += e.found ? 1 : 0;
    // The first number counts rejected and repeated lines too: five lines with one invalid and
    // three found read "5 ISBN, ebből 3 megtalálva".
    m_count->setText(QStringLiteral("%1 ISBN, ebből %2 megtalálva%3")
                         .arg(m_entries.size())
                         .arg(found)
                         .arg(m_queue.isIdle() ? QString() : QStringLiteral(" (keresés folyik...)")));
    // One found book is enough, even while other lookups are still running.
    m_add->setEnabled(found > 0);
}

void Tfrm_IsbnImport::add()
{
    QList<IsbnBook> books;
    for (const Entry& e : std::as_const(m_entries))
        if (e.found)
            books.append({e.text, e.answer, e.cover});
    if (books.isEmpty())
        return;
    m_queue.cancel(); // covers still on the way are left out
    try {
        const IsbnImportSummary s = ImportIsbnBooks(m_store, books, false);
        // value(0) gives 0 for an empty list where an index would be out of range. It is set
        // before accept() because Execute() reads it once exec() returns.
        m_firstAz = s.newItems.value(0);
        ShowInfo(QStringLiteral("Felvett könyvek: %1 (borítóval: %2)").arg(s.newItems.size()).arg(s.covers),
                 this);
    } catch (const StoreError& e) {
        // After a failure the dialog stays open with its entries, so the import can be started
        // again.
        ShowError(e.message(), this);
        return;
    }
    accept();
}

} // namespace tekavo
