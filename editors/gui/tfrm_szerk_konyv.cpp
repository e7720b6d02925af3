/*
 * Looks up a book by the ISBN in the current row, fills the row from the answer and then, if
 * wanted, fetches a cover for it. Both fetches answer later through callbacks, so m_lookupRunning
 * blocks a second lookup and m_coverRequest tells a current cover answer from an outdated one. A
 * cover is only held in memory and offered by a check box; itemSaved attaches it once the item has
 * a key.
 */
#include "editors/gui/tfrm_szerk_konyv.h"

#include "editors/core/covers.h"
#include "editors/core/isbnsource.h"
#include "store/dataset.h"
#include "store/helpers.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/messages.h"
#include "ui/slots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

namespace tekavo {

Tfrm_Szerk_Konyv::Tfrm_Szerk_Konyv(const EditorContext& c, QWidget* parent) : ItemEditor(1, c, parent)
{
    if (auto* b = qobject_cast<QToolButton*>(control(QStringLiteral("BitBtn7"))))
        connectCommand(b, &QToolButton::clicked, this, QStringLiteral("BitBtn7Click"),
                       [this] { BitBtn7Click(); });
}

void Tfrm_Szerk_Konyv::BitBtn7Click()
{
    if (m_lookupRunning)
        return;
    QString isbn;
    // When the ISBN can't be read, the method leaves before any state changes: the button stays
    // enabled and a cover found earlier is kept.
    if (!RunGuarded([&] { isbn = tbl().value(QStringLiteral("isbn")).toString(); }))
        return;
    m_lookupRunning = true;
    forgetCover();
    // The focus stays in (or goes back to) the box the user was in: a disabled button that
    // held the focus would hand it on to some other box, whose text the next key replaces.
    QWidget* button = control(QStringLiteral("BitBtn7"));
    m_focusBack = lastInput() ? lastInput() : control(QStringLiteral("DBEdit4"));
    if (button->hasFocus() && m_focusBack)
        m_focusBack->setFocus(Qt::OtherFocusReason);
    button->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The answer comes back to this window while it stays usable (or nowhere, when the
    // window was closed meanwhile).
    StartIsbnLookup(isbn, this, [this](const std::optional<IsbnAnswer>& answer) { showAnswer(answer); });
}

void Tfrm_Szerk_Konyv::showAnswer(const std::optional<IsbnAnswer>& answer)
{
    if (!answer) {
        // No answer: the item and the marks stay as they were.
        endLookup();
        return;
    }
    QWidget* success = control(QStringLiteral("Image2"));
    QWidget* failure = control(QStringLiteral("Image3"));
    if (answer->found) {
        // The boxes are reloaded even when applying failed, so they show what the row really
        // holds. The marks change only on success.
        const bool ok = RunGuarded([&] { ApplyIsbnAnswer(tbl(), *answer); });
        loadFromRow();
        if (ok) {
            success->show();
            failure->hide();
            QString isbn;
            // The ISBN is read again from the row, since the answer has just been applied to it
            // and the user could type during the lookup.
            RunGuarded([&] { isbn = tbl().value(QStringLiteral("isbn")).toString(); });
            if (CoversWanted() && !OpenLibraryIsbn(isbn).isEmpty()) {
                // The callback keeps its own request number. A first lookup raises the counter to
                // 1 in forgetCover and to 2 here; if a second lookup starts before the cover
                // arrives, the counter becomes 3 and the answer carrying 2 is dropped.
                const int request = ++m_coverRequest;
                StartCoverFetch(CoversBaseAddress(), isbn, this, [this, request](const QByteArray& jpeg) {
                    if (request == m_coverRequest)
                        showCover(jpeg);
                });
            }
        }
    } else {
        success->hide();
        failure->show();
        ShowWarning(QStringLiteral("Nincs találat."), this);
    }
    endLookup();
}

void Tfrm_Szerk_Konyv::endLookup()
{
    m_lookupRunning = false;
    QWidget* button = control(QStringLiteral("BitBtn7"));
    button->setEnabled(true);
    unsetCursor();
    QWidget* now = QApplication::focusWidget();
    // A user who has moved on to another box of this window keeps the focus there. It is set back
    // only when nothing has it, the button has it, or it lies outside this window's children.
    if (m_focusBack && (!now || now == button || !isAncestorOf(now)))
        m_focusBack->setFocus(Qt::OtherFocusReason);
    Q_EMIT lookupFinished();
}

void Tfrm_Szerk_Konyv::forgetCover()
{
    // Raising the counter makes a cover still on its way arrive with an old number, so it can't
    // turn up beside the next book.
    ++m_coverRequest;
    m_cover.clear();
    if (QWidget* box = control(QStringLiteral("chkBorito")))
        box->hide();
}

void Tfrm_Szerk_Konyv::showCover(const QByteArray& jpeg)
{
    auto* box = qobject_cast<QCheckBox*>(control(QStringLiteral("chkBorito")));
    QImage picture;
    // An empty or undecodable picture leaves the box hidden, but coverFinished is still emitted
    // below.
    if (box && !jpeg.isEmpty() && picture.loadFromData(jpeg, "JPEG")) {
        m_cover = jpeg;
        // The icon is two text lines high, and the picture is scaled in device pixels to stay
        // sharp. With a font height of 16 and a pixel ratio of 2, the icon size is 32 and the
        // picture is fitted into 64 by 64.
        const int side = box->fontMetrics().height() * 2;
        box->setIconSize(QSize(side, side));
        box->setIcon(QPixmap::fromImage(
            picture.scaled(side * box->devicePixelRatio(), side * box->devicePixelRatio(), Qt::KeepAspectRatio,
                           Qt::SmoothTransformation)));
        box->setChecked(true);
        box->show();
    }
    Q_EMIT coverFinished();
}

void Tfrm_Szerk_Konyv::itemSaved(int az)
{
    auto* box = qobject_cast<QCheckBox*>(control(QStringLiteral("chkBorito")));
    // isHidden reports whether the box itself was hidden, not whether it is on screen, so the test
    // still works when the window is no longer showing.
    if (m_cover.isEmpty() || !box || box->isHidden() || !box->isChecked() || az <= 0)
        return;
    // The item is already stored at this point, so a failure here ends in a warning and isn't
    // passed on as a failed save.
    try {
        AttachCover(store(), az, m_cover, QDate::currentDate());
    } catch (const StoreError& e) {
        ShowWarning(QStringLiteral("A tételt mentettem, de a borítót nem sikerült csatolni:\r\n") + e.message(),
                    this);
    } catch (const std::exception& e) {
        ShowWarning(QStringLiteral("A tételt mentettem, de a borítót nem sikerült csatolni:\r\n") +
                        QString::fromLocal8Bit(e.what()),
                    this);
    }
}

} // namespace tekavo
