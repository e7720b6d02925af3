#pragma once

#include "import/core/isbnimport.h"

#include <QDialog>
#include <QHash>
#include <QSet>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tekavo {

class Store;

// "ISBN lista": ISBNs pasted or scanned into a box (a barcode scanner types each with
// Return) are checked and looked up as they come; the list shows each as found, not
// found or already in the catalogue, and "Felvesz" adds the found books as new books,
// their covers attached.
class Tfrm_IsbnImport : public QDialog
{
    Q_OBJECT
public:
    Tfrm_IsbnImport(Store& store, QWidget* parent = nullptr);
    ~Tfrm_IsbnImport() override;

    // Shows the window; the first new book's key after "Felvesz", 0 otherwise.
    static int Execute(Store& store, QWidget* parent);

    IsbnLookupQueue& queue() { return m_queue; }
    int firstNewItem() const { return m_firstAz; }

private:
    struct Entry
    {
        QString text;
        QString isbn;
        int row = 0;
        bool found = false;
        IsbnAnswer answer;
        QByteArray cover;
    };
    void takeLines();
    // Puts the ISBN on the list; the checked ISBN when it is to be looked up, else empty.
    QString addIsbn(const QString& text);
    void setStatus(int row, const QString& status, const QString& author = {}, const QString& title = {});
    void lookedUp(const IsbnLookupResult& r);
    void cover(const QString& isbn, const QByteArray& jpeg);
    void add();
    void updateButtons();

    Store& m_store;
    IsbnLookupQueue m_queue;
    QHash<QString, int> m_stored; // ISBN-13 -> item
    QList<Entry> m_entries;
    QHash<QString, int> m_byIsbn; // checked ISBN -> entry
    QSet<QString> m_seen;         // ISBN-13s in the list
    QPlainTextEdit* m_input;
    QTableWidget* m_list;
    QLabel* m_count;
    QPushButton* m_add;
    int m_firstAz = 0;
    bool m_taking = false;
};

} // namespace tekavo
