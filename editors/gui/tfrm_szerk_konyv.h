#pragma once

#include "editors/core/isbnlookup.h"
#include "editors/gui/itemeditor.h"

#include <QByteArray>

#include <optional>

namespace tekavo {

// The book editor, with the book-data lookup by ISBN (the maker's web site or Open Library)
// and, after a book was found, its cover from Open Library's covers service, offered to be
// attached when the item is saved.
class Tfrm_Szerk_Konyv : public ItemEditor
{
    Q_OBJECT
public:
    explicit Tfrm_Szerk_Konyv(const EditorContext& c, QWidget* parent = nullptr);
    static int EditItem(const EditorContext& c, bool isNew);

    // The lookup: the download runs in the background, the window stays usable;
    // then the answer fills the item, the marks show the outcome.
    void BitBtn7Click();
    bool lookupRunning() const { return m_lookupRunning; }
    // The cover the last lookup found (empty: none, or none asked for).
    QByteArray foundCover() const { return m_cover; }

Q_SIGNALS:
    void lookupFinished();
    // The answer of the covers service for the last found book arrived.
    void coverFinished();

protected:
    void itemSaved(int az) override;

private:
    void showAnswer(const std::optional<IsbnAnswer>& answer);
    void endLookup();
    void forgetCover();
    void showCover(const QByteArray& jpeg);
    bool m_lookupRunning = false;
    QByteArray m_cover;
    int m_coverRequest = 0; // the newest cover asked for; older answers are dropped
    QPointer<QWidget> m_focusBack; // where the focus belongs when the answer is in
};

} // namespace tekavo
