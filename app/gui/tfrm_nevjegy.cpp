/*
 * Builds the About dialog in code and shows it modally. The constructor stacks the logo, the
 * labels and the OK button in one column, then fixes the size from the layout's height. The object
 * name set there is the key under which showEvent() restores the position and done() saves it.
 * ShowAbout() creates the dialog on the heap, since it deletes itself after closing.
 */
#include "app/gui/tfrm_nevjegy.h"

#include "app/gui/logo.h"
#include "ui/appfont.h"
#include "ui/windowplacement.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tekavo {

Tfrm_Nevjegy::Tfrm_Nevjegy(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Nevjegy"));
    setWindowTitle(QStringLiteral("Névjegy"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Set before the labels are made and measured: those without a font of their own inherit it,
    // and it affects the height worked out at the end.
    ApplyWindowFont(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setPixmap(TekavoLogo());
    logo->setFixedSize(600, 200);
    layout->addWidget(logo);

    ProductName = new QLabel(this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont bold(QStringLiteral("Arial"));
    bold.setStyleHint(QFont::SansSerif);
    bold.setPixelSize(15);
    bold.setBold(true);
    ProductName->setFont(bold);
    ProductName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProductName->setText(QStringLiteral("Tov Zerodida\nV22.0.0.255"));
    ProductName->setContentsMargins(12, 6, 16, 6);
    layout->addWidget(ProductName);

    auto* terms = new QLabel(this);
    terms->setObjectName(QStringLiteral("Terms"));
    terms->setWordWrap(true);
    terms->setAlignment(Qt::AlignCenter);
    terms->setContentsMargins(24, 4, 24, 4);
    terms->setText(QStringLiteral(
        "A program otthoni célra, magánszemélyek saját gyűjteményének nyilvántartására szabadon használható. "
        "A program a jelenlegi állapotában kerül átadásra; a szerző nem vállal felelősséget az "
        "adatvesztésért: készítsen rendszeresen biztonsági mentést (Rendszer menü)."));
    layout->addWidget(terms);

    auto* contact = new QLabel(this);
    contact->setObjectName(QStringLiteral("Contact"));
    contact->setAlignment(Qt::AlignCenter);
    contact->setTextInteractionFlags(Qt::TextSelectableByMouse);
    contact->setText(
        QStringLiteral("Kapcsolat: a program honlapján és a Súgó menü „Levélküldés” pontján keresztül."));
    layout->addWidget(contact);
    // Takes up the spare height, so the button row stays at the bottom when the texts need less
    // than the fixed height.
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(buttons);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    // 600 x 444 by design; taller when a large font needs it.
    setFixedSize(QSize(600, 444).expandedTo(QSize(600, layout->sizeHint().height())));
}

void Tfrm_Nevjegy::showEvent(QShowEvent* e)
{
    RestoreWindowPos(this, objectName());
    QDialog::showEvent(e);
}

void Tfrm_Nevjegy::done(int r)
{
    // OK, Escape and the window's close button all end in done(), so this one place saves the
    // position, before QDialog::done() hides the window.
    SaveWindowPos(this, objectName());
    QDialog::done(r);
}

void ShowAbout(QWidget* owner)
{
    auto* w = new Tfrm_Nevjegy(owner);
    // exec() deletes the dialog before it returns because of WA_DeleteOnClose, so w must not be
    // used after it.
    w->exec();
}

} // namespace tekavo
