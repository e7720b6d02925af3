/*
 * Shows modal message boxes, or lets TestSeam stand in for them. The box functions differ in icon,
 * caption, buttons and whether the earlier window is activated again; they share show(), which
 * consults the seam first and builds a real box only when it declines. The application title is
 * kept here as shared state, so it has to be set before the first application error that is to
 * carry it.
 */
#include "ui/messages.h"

#include "ui/testseam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace tekavo {

namespace {
QMessageBox::StandardButton show(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton def, bool restoreActive)
{
    // A question takes the next scripted button; a box with only OK is just recorded.
    if (buttons & QMessageBox::Yes) {
        // A choice other than Yes counts as No, so the -1 of an unqueued answer refuses.
        if (const auto a = TestSeam::ask(TestSeam::Kind::Message, {caption, text, icon}))
            return a->choice == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
    } else if (TestSeam::tell(TestSeam::Kind::Message, {caption, text, icon})) {
        return QMessageBox::Ok;
    }
    // The box runs its own event loop, in which this window may be destroyed; the QPointer then
    // turns null and the activation below is skipped.
    QPointer<QWidget> active = restoreActive ? QApplication::activeWindow() : nullptr;
    QMessageBox box(icon, caption, text, buttons, owner ? owner : QApplication::activeWindow());
    box.setDefaultButton(def);
    // The buttons speak Hungarian whether or not Qt's own translations are installed.
    if (QAbstractButton* b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("Igen"));
    // button() gives null for a button the box lacks, so an OK-only box skips both renamings.
    if (QAbstractButton* b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("Nem"));
    const auto r = static_cast<QMessageBox::StandardButton>(box.exec());
    if (active)
        active->activateWindow();
    return r;
}
} // namespace

void ShowError(const QString& message, QWidget* owner)
{
    show(owner, QMessageBox::Critical, QStringLiteral("Hiba"), message, QMessageBox::Ok, QMessageBox::Ok,
         true);
}

void ShowWarning(const QString& message, QWidget* owner)
{
    show(owner, QMessageBox::Warning, QStringLiteral("Figyelmeztetés"), message, QMessageBox::Ok,
         QMessageBox::Ok, false);
}

void ShowInfo(const QString& message, QWidget* owner)
{
    show(owner, QMessageBox::Information, QStringLiteral("Üzenet"), message, QMessageBox::Ok, QMessageBox::Ok,
         false);
}

bool AskYesNo(const QString& message, const QString& caption, QWidget* owner, QMessageBox::Icon icon)
{
    // Yes is the default button, so Enter agrees.
    return show(owner, icon, caption, message, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, true) ==
           QMessageBox::Yes;
}

namespace {
QString g_applicationTitle;
}

void SetApplicationTitle(const QString& title)
{
    g_applicationTitle = title;
}

QString ApplicationTitle()
{
    // Without a title the application name serves, so the caption does not depend on
    // SetApplicationTitle having run.
    return g_applicationTitle.isEmpty() ? QCoreApplication::applicationName() : g_applicationTitle;
}

void ShowApplicationError(const QString& message, QWidget* owner)
{
    show(owner, QMessageBox::Critical, ApplicationTitle(), message, QMessageBox::Ok, QMessageBox::Ok, false);
}

} // namespace tekavo
