#pragma once

#include "itemeditor.h"

#include <memory>

namespace tekavo {

// The book editor, with the book-data lookup by ISBN on the maker's web site.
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
    void downloadDone(bool fileThere);
    void readAnswer();
    void endLookup();
    bool m_lookupRunning = false;
};

} // namespace tekavo
