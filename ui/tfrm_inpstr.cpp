/*
 * Builds the one-line input window and wraps it in InputText, which takes a scripted answer or
 * runs the dialog. The window restores its position when shown and saves it when it ends, both
 * under its object name.
 */
#include "ui/tfrm_inpstr.h"

#include "base/basicservices.h"
#include "ui/appfont.h"
#include "ui/icons.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tekavo {

Tfrm_InpStr::Tfrm_InpStr(QWidget* parent) : QDialog(parent)
{
    // Also the settings section of the window's position; changing it loses the saved place.
    setObjectName(QStringLiteral("frm_InpStr"));
    ApplyWindowFont(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(Icons::pixmap(QStringLiteral("input"), 96));
    picture->setFixedSize(96, 96);
    promptLabel = new QLabel(this);
    promptLabel->setObjectName(QStringLiteral("Label1"));
    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("Edit1"));
    textEdit->setMinimumWidth(333);
    InstallFocusColour(textEdit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Mégsem"), QDialogButtonBox::RejectRole);
    // Enter in the text field confirms the window.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(promptLabel, 0, 1);
    grid->addWidget(textEdit, 1, 1);
    grid->addWidget(buttons, 2, 1, Qt::AlignBottom | Qt::AlignRight);
    // 390 x 230 is a lower bound: the picture's 96 and the field's 333 already make 429, so the
    // width comes from the layout's hint.
    resize(QSize(390, 230).expandedTo(sizeHint()));
}

void Tfrm_InpStr::showEvent(QShowEvent* e)
{
    RestoreWindowPos(this, objectName());
    QDialog::showEvent(e);
}

void Tfrm_InpStr::done(int r)
{
    // Both accept() and reject() end here. The position is saved before the base class hides the
    // window, since the frame can be measured only while it is visible.
    SaveWindowPos(this, objectName());
    QDialog::done(r);
}

bool InputText(const QString& caption, const QString& prompt, QString& text, QWidget* owner)
{
    if (const auto a = TestSeam::ask(TestSeam::Kind::Text, {caption, prompt})) {
        // Only a null text cancels; an empty, non-null one is accepted as typed.
        if (a->text.isNull())
            return false;
        text = a->text;
        return true;
    }
    Tfrm_InpStr dlg(owner);
    dlg.setWindowTitle(caption);
    dlg.promptLabel->setText(prompt);
    dlg.textEdit->setText(text);
    // On cancel the caller's text stays as it was.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    text = dlg.textEdit->text();
    return true;
}

} // namespace tekavo
