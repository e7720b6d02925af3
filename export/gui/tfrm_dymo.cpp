/*
 * Asks for a printer and a label layout, previews one book's label and starts the label tool with
 * its values. The constructor loads the last used settings and opens the query for the given `az`;
 * the query stays open because okClicked reads the same row again for printing. Leaving by OK or
 * Cancel ends in done(), which stores the settings and closes the query. The store must outlive
 * the window, since the query works on it.
 */
#include "export/gui/tfrm_dymo.h"

#include "base/basicservices.h"
#include "export/core/labelprint.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/filedialogs.h"
#include "ui/messages.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QToolButton>

namespace tekavo {

namespace {
// `Section` keys the window's place on the screen, `Ini` the group that holds the printer and the
// layout file.
const char* const Section = "Tfrm_Dymo";
const char* const Ini = "Dymo";

// The preview joins its lines with HTML breaks, so data has to be escaped: a title with an
// ampersand or an angle bracket must appear as typed and not be taken for markup. Null gives an
// empty line.
QString iniText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().toHtmlEscaped();
}
} // namespace

Tfrm_Dymo::Tfrm_Dymo(Store& store, int az, QWidget* parent) : QDialog(parent), m_query(&store)
{
    setWindowTitle(QStringLiteral("DYMO etikett nyomtatás"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Nyomtató"), this), 0, 0);
    m_printer = new QComboBox(this);
    // Editable, so that a printer missing from the system's list can be typed in. It also gives
    // the box the line edit used just below.
    m_printer->setEditable(true);
    m_printer->addItems(QPrinterInfo::availablePrinterNames());
    m_printer->setMinimumWidth(260);
    InstallFocusColour(m_printer->lineEdit());
    grid->addWidget(m_printer, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Cimke file"), this), 1, 0);
    m_layout = new QLineEdit(this);
    InstallFocusColour(m_layout);
    grid->addWidget(m_layout, 1, 1);
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Tallózás"));
    grid->addWidget(browse, 1, 2);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setStyleSheet(
        QStringLiteral("QLabel#preview { border: 1px solid #808080; border-radius: 10px; "
                       "background: white; padding: 8px; }"));
    QFont f(QStringLiteral("Arial"), 10);
    f.setBold(true);
    m_preview->setFont(f);
    m_preview->setMinimumSize(220, 90);
    grid->addWidget(m_preview, 2, 0, 1, 2);
    auto* hint = new QLabel(
        QStringLiteral(
            "Az azonosító mezőben található értéket a címkén vonalkódként is meg lehet jeleníteni."),
        this);
    hint->setWordWrap(true);
    hint->setMaximumWidth(160);
    grid->addWidget(hint, 2, 2);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    cancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    const QString printer = IniReadStr(QString::fromLatin1(Ini), QStringLiteral("Printer"), QString());
    QString layout = IniReadStr(QString::fromLatin1(Ini), QStringLiteral("UgyfFile"),
                                QDir(SettingsFolder).filePath(QStringLiteral("ugyfcimke.lwl")));
    // A remembered layout that is no longer a file is dropped, so the box starts empty and
    // okClicked will ask for one.
    if (!QFileInfo(layout).isFile())
        layout.clear();
    // This sets the edit text even for a name that is not in the list. With nothing stored it
    // clears the box, so the first printer listed is not taken by accident.
    m_printer->setCurrentText(printer);
    m_layout->setText(QDir::toNativeSeparators(layout));

    // The outer join keeps a book that has no matching shelf row; its polc_nev is then null and
    // the first preview line stays empty.
    m_query.setSql(QStringList{
        QStringLiteral("SELECT"), QStringLiteral("polc.polc_nev,konyv.szerzo,konyv.cim,konyv.sorszam"),
        QStringLiteral("FROM konyv"), QStringLiteral("LEFT OUTER JOIN polc ON (konyv.polc=polc.polc)"),
        QStringLiteral("WHERE az=:paz;")});
    m_query.setParam(QStringLiteral("paz"), az);
    RunGuarded([this] {
        m_query.open();
        if (m_query.isEmpty())
            return;
        QStringList lines;
        lines << iniText(m_query.value(QStringLiteral("polc_nev")))
              << LabelNumberText(m_query.value(QStringLiteral("sorszam")))
              << iniText(m_query.value(QStringLiteral("szerzo")))
              << iniText(m_query.value(QStringLiteral("cim")));
        m_preview->setText(lines.join(QStringLiteral("<br>")));
    });

    connectCommand(browse, &QToolButton::clicked, this, QStringLiteral("BrowseClick"), [this] {
        // The dialog starts at the current layout, or in the settings folder when the box is
        // empty. A cancelled dialog returns an empty name and leaves the box alone.
        const QString start = m_layout->text().isEmpty() ? SettingsFolder : m_layout->text();
        const QString chosen = OpenFileDialog(this, QStringLiteral("Cimke file megnyitás"), start,
                                              QStringLiteral("Cimke file-ok (*.lwl)"));
        if (!chosen.isEmpty())
            m_layout->setText(QDir::toNativeSeparators(chosen));
    });
    connectCommand(ok, &QPushButton::clicked, this, QStringLiteral("OkClick"), [this] { okClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

Tfrm_Dymo::~Tfrm_Dymo()
{
    // Covers a window that is destroyed without having gone through done().
    m_query.close();
}

void Tfrm_Dymo::Execute(Store& store, int az, QWidget* parent)
{
    Tfrm_Dymo w(store, az, parent);
    w.exec();
}

void Tfrm_Dymo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can be shown more than once; its place and font are set the first time only, so a
    // later show does not move it back.
    if (m_placed)
        return;
    m_placed = true;
    RestoreWindowPos(this, QString::fromLatin1(Section));
    ApplyWindowFont(this);
    if (m_printer->lineEdit())
        m_printer->lineEdit()->deselect();
}

void Tfrm_Dymo::okClicked()
{
    // The printer and the layout are checked before anything is written or started. A failed check
    // puts the focus on the box at fault and leaves the window open.
    const QString printer = m_printer->currentText();
    if (printer.isEmpty()) {
        ShowError(QStringLiteral("Válassz nyomtatót!"), this);
        m_printer->setFocus();
        return;
    }
    const QString layout = QDir::fromNativeSeparators(m_layout->text().trimmed());
    if (layout.isEmpty() || !QFileInfo(layout).isFile()) {
        ShowError(QStringLiteral("Válassz címke file-t!"), this);
        m_layout->setFocus();
        return;
    }
    LabelValues v;
    // The query may have failed to open or found no row; the label values then keep their
    // defaults. Unlike the preview, the values are passed on unescaped, as they are not shown as
    // HTML here.
    if (m_query.isOpen() && !m_query.isEmpty()) {
        v.shelf = m_query.value(QStringLiteral("polc_nev"));
        v.author = m_query.value(QStringLiteral("szerzo"));
        v.title = m_query.value(QStringLiteral("cim"));
        v.number = m_query.value(QStringLiteral("sorszam"));
    }
    // LabelCommandLine sets this to the number of characters that the label's code page lacks. The
    // user is told of it after the tool has been started.
    qint64 missing = 0;
    WriteLabelBatch(SettingsFolder, LabelCommandLine(printer, v, layout, &missing));
    // The tool gets its values as arguments, without a shell: nothing in a value is run.
    StartDetachedBytes("printlabel", LabelArguments(printer, v, layout), SettingsFolder);
    if (missing > 0)
        ShowInfo(
            QStringLiteral("A címke kódlapján nem szereplő %1 karakter helyére „?” került.").arg(missing),
            this);
    accept();
}

void Tfrm_Dymo::done(int r)
{
    // The settings are written once, and after Cancel as well. The layout is stored as it stands
    // in the box, even if it names no file; the constructor tests it at the next opening.
    if (!m_saved) {
        m_saved = true;
        IniWriteStr(QString::fromLatin1(Ini), QStringLiteral("Printer"), m_printer->currentText());
        IniWriteStr(QString::fromLatin1(Ini), QStringLiteral("UgyfFile"),
                    QDir::toNativeSeparators(m_layout->text().trimmed()));
        SaveWindowBounds(this, QString::fromLatin1(Section));
    }
    m_query.close();
    QDialog::done(r);
}

} // namespace tekavo
