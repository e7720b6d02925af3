#pragma once

#include "editors/core/isbnlookup.h"
#include "editors/gui/itemeditor.h"

#include <optional>

namespace tekavo {

// The book editor, with the book-data lookup by ISBN (the maker's web site or Open Library).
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

Q_SIGNALS:
    void lookupFinished();

private:
    void showAnswer(const std::optional<IsbnAnswer>& answer);
    void endLookup();
    bool m_lookupRunning = false;
    QPointer<QWidget> m_focusBack; // where the focus belongs when the answer is in
};

} // namespace tekavo
