/*
 * Exports a dataset as delimited text, as a workbook or to the clipboard, with the fields and the
 * format chosen in the window. Each of the three runs works on the GUI thread and calls step() for
 * its rows, which handles window events so that the user can still press the stop button.
 * m_running ties this together: a run sets it, stopping or closing clears it, and step() returns
 * it to tell the writer whether to go on. While it is set, a new run is refused and closing the
 * window only stops the current one.
 */
#include "export/gui/tfrm_hatarolt.h"

#include "base/basicservices.h"
#include "export/core/delimited.h"
#include "export/core/textfile.h"
#include "export/core/workbook.h"
#include "store/dataset.h"
#include "store/storeerror.h"
#include "ui/apperror.h"
#include "ui/appfont.h"
#include "ui/filedialogs.h"
#include "ui/messages.h"
#include "ui/shell.h"
#include "ui/slots.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tekavo {

namespace {
const char* const Section = "Tfrm_Hatarolt";
}

// `data` is kept by reference and must outlive the window. Its fields are listed once, here, so
// the dataset should have its fields ready before the window is made.
Tfrm_Hatarolt::Tfrm_Hatarolt(Dataset& data, const QString& proposedName, QWidget* parent)
    : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral("Határolt szöveg export"));
    auto* top = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Filenév"), this));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("fileName"));
    m_file->setMinimumWidth(320);
    m_file->setText(proposedName.isEmpty() ? QDir(DocumentsFolder()).filePath(QStringLiteral("File001.csv"))
                                           : proposedName);
    InstallFocusColour(m_file);
    fileRow->addWidget(m_file, 1);
    auto* browseButton = new QToolButton(this);
    browseButton->setText(QStringLiteral("..."));
    browseButton->setToolTip(QStringLiteral("Tallózás"));
    connectCommand(browseButton, &QToolButton::clicked, this, QStringLiteral("BrowseClick"),
                   [this] { browse(); });
    fileRow->addWidget(browseButton);
    top->addLayout(fileRow);

    auto* middle = new QHBoxLayout;
    auto* fieldCol = new QVBoxLayout;
    m_fields = new QListWidget(this);
    m_fields->setAccessibleName(QStringLiteral("Kiírandó mezők"));
    // One item a field, in field order and all checked. checkedFields() relies on this: item i
    // stands for field i.
    for (const DatasetField& f : data.fields()) {
        auto* item = new QListWidgetItem(f.name, m_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    fieldCol->addWidget(m_fields, 1);
    auto* allRow = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Összes"), this);
    auto* none = new QPushButton(QStringLiteral("Egyik sem"), this);
    all->setAutoDefault(false);
    none->setAutoDefault(false);
    // The two connections below copy this lambda, because they live on after the constructor's
    // local variables are gone. It captures `this` alone.
    auto checkAll = [this](Qt::CheckState s) {
        for (int i = 0; i < m_fields->count(); ++i)
            m_fields->item(i)->setCheckState(s);
    };
    connectCommand(all, &QPushButton::clicked, this, QStringLiteral("AllClick"),
                   [checkAll] { checkAll(Qt::Checked); });
    connectCommand(none, &QPushButton::clicked, this, QStringLiteral("NoneClick"),
                   [checkAll] { checkAll(Qt::Unchecked); });
    allRow->addWidget(all);
    allRow->addWidget(none);
    fieldCol->addLayout(allRow);
    middle->addLayout(fieldCol, 1);

    auto* optCol = new QVBoxLayout;
    auto* sepBox = new QGroupBox(QStringLiteral("Határoló karakter"), this);
    auto* sepLay = new QVBoxLayout(sepBox);
    // The order of the texts is part of the logic: options() casts the index of the chosen button
    // to SeparatorOption, so a new separator needs the same place here and in the enum.
    const char* const seps[] = {"Pontosvessző (;)", "Tabulátor", "Vessző (,)", "Cső (|)"};
    for (int i = 0; i < 4; ++i) {
        m_sep[i] = new QRadioButton(QString::fromUtf8(seps[i]), sepBox);
        sepLay->addWidget(m_sep[i]);
    }
    m_sep[0]->setChecked(true);
    // Radio buttons exclude one another within the same parent. Each set has a group box of its
    // own, so choosing a qualifier does not clear the separator.
    auto* qualBox = new QGroupBox(QStringLiteral("Szövegjelölő"), this);
    auto* qualLay = new QVBoxLayout(qualBox);
    // As with the separators, the index is cast to QualifierOption in options().
    const char* const quals[] = {"Idézőjel (\")", "Aposztróf (')", "Semmi"};
    for (int i = 0; i < 3; ++i) {
        m_qual[i] = new QRadioButton(QString::fromUtf8(quals[i]), qualBox);
        qualLay->addWidget(m_qual[i]);
    }
    m_qual[2]->setChecked(true);
    optCol->addWidget(sepBox);
    optCol->addWidget(qualBox);
    optCol->addStretch(1);
    middle->addLayout(optCol);
    top->addLayout(middle, 1);

    m_multi = new QCheckBox(
        QStringLiteral("Többsoros mezőket is kiírja (egy sorba cső karakter választással)"), this);
    m_names =
        new QCheckBox(QStringLiteral("Eredeti mezőneveket használja (nem a megjelenített neveket)"), this);
    m_noHeader = new QCheckBox(QStringLiteral("Fejléc nem kell (az első sorban)"), this);
    m_openAfter = new QCheckBox(QStringLiteral("Export után megnyitás"), this);
    for (QCheckBox* c : {m_multi, m_names, m_noHeader, m_openAfter})
        top->addWidget(c);

    auto* buttons = new QHBoxLayout;
    m_start = new QPushButton(QStringLiteral("Export indítás"), this);
    m_start->setDefault(true);
    m_stop = new QPushButton(QStringLiteral("Megállít"), this);
    // Enabled during a run only, when the start and clipboard buttons are disabled in turn.
    m_stop->setEnabled(false);
    m_stop->setAutoDefault(false);
    m_clip = new QPushButton(QStringLiteral("Vágólapra!"), this);
    m_clip->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Bezár"), this);
    close->setAutoDefault(false);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_clip);
    buttons->addWidget(new QLabel(QStringLiteral("Excel munkalapba beilleszthető"), this));
    buttons->addStretch(1);
    buttons->addWidget(close);
    top->addLayout(buttons);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
    top->addWidget(m_progress);

    connectCommand(m_start, &QPushButton::clicked, this, QStringLiteral("StartClick"),
                   [this] { startExport(); });
    connectCommand(m_stop, &QPushButton::clicked, this, QStringLiteral("StopClick"),
                   [this] { stopExport(); });
    connectCommand(m_clip, &QPushButton::clicked, this, QStringLiteral("ClipClick"),
                   [this] { copyToClipboard(); });
    // Goes to this class's reject(), so the button too stops a run before it closes the window.
    connect(close, &QPushButton::clicked, this, &Tfrm_Hatarolt::reject);
}

void Tfrm_Hatarolt::Execute(Dataset& data, const QString& proposedName, QWidget* parent)
{
    Tfrm_Hatarolt w(data, proposedName, parent);
    w.exec();
}

void Tfrm_Hatarolt::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_placed)
        return;
    m_placed = true;
    RestoreWindowPos(this, QString::fromLatin1(Section));
    ApplyWindowFont(this);
}

void Tfrm_Hatarolt::closeEvent(QCloseEvent* e)
{
    // The first close request during a run only clears the flag and is ignored: the export is
    // still on the call stack below this event and uses the window. It ends at its next check, and
    // a second request then closes the window.
    if (m_running) {
        m_running = false; // stop first; the export finishes its file
        e->ignore();
        return;
    }
    SaveWindowPos(this, QString::fromLatin1(Section));
    QDialog::closeEvent(e);
}

void Tfrm_Hatarolt::reject()
{
    // The Esc key and the close button come here without a close event, so the rule of closeEvent
    // is repeated.
    if (m_running) {
        m_running = false;
        return;
    }
    SaveWindowPos(this, QString::fromLatin1(Section));
    QDialog::reject();
}

bool Tfrm_Hatarolt::browse()
{
    // The dialog starts from the name in the box. False means that it was cancelled and the box is
    // unchanged, which startExport takes as a reason to give up.
    const QString chosen =
        SaveFileDialog(this, QString(), m_file->text(),
                       QStringLiteral("CSV állományok (*.csv);;Text állományok (*.txt);;"
                                      "Excel munkalap (*.xls *.xlsx);;Minden állomány (*)"),
                       QStringLiteral("csv"));
    if (chosen.isEmpty())
        return false;
    m_file->setText(QDir::toNativeSeparators(chosen));
    return true;
}

// Entry i answers for field i, checked or not, so the list is as long as the field list; unchecked
// fields are marked false, not left out.
QList<bool> Tfrm_Hatarolt::checkedFields() const
{
    QList<bool> out;
    for (int i = 0; i < m_fields->count(); ++i)
        out << (m_fields->item(i)->checkState() == Qt::Checked);
    return out;
}

DelimitedOptions Tfrm_Hatarolt::options() const
{
    DelimitedOptions o;
    // One button of each group is checked from the constructor on. Its index is the enum value:
    // the second separator button gives SeparatorOption(1).
    for (int i = 0; i < 4; ++i)
        if (m_sep[i]->isChecked())
            o.separator = SeparatorOption(i);
    for (int i = 0; i < 3; ++i)
        if (m_qual[i]->isChecked())
            o.qualifier = QualifierOption(i);
    o.multiLine = m_multi->isChecked();
    o.fieldNames = m_names->isChecked();
    o.noHeader = m_noHeader->isChecked();
    return o;
}

// Once a row: the progress bar, and now and then the window's events, so that
// "Megállít" can be pressed and the bar is painted.
bool Tfrm_Hatarolt::step(int row)
{
    // Called for each row, also for those where the bar is not updated, and before events are
    // handled.
    if (onRow)
        onRow(row);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Handling events at each row would slow the export, so it is done after 40 ms or at each
    // thousandth row. At 0.1 ms a row that is about every 400 rows. The row test still works if
    // the system clock is set back and the difference turns negative.
    if (now - m_lastEvents >= 40 || row % 1000 == 0) {
        m_lastEvents = now;
        // Rows count from 0, so the bar gets row + 1 and the last of 200 rows fills it.
        m_progress->setValue(row + 1);
        // User input is let in here, so the stop button, Esc or a close request can clear
        // m_running inside this call. Code after it must not assume that the window's state is
        // unchanged.
        QApplication::processEvents();
    }
    // Read after the events, so that a stop takes effect at this row and not at the next update.
    return m_running;
}

void Tfrm_Hatarolt::startExport()
{
    // Events are handled during a run, so a second start could arrive in the middle of the first.
    if (m_running)
        return;
    // Without a name the save dialog is offered; cancelling it ends the start quietly.
    if (m_file->text().trimmed().isEmpty() && !browse())
        return;
    // Read again, because browse() may just have filled the box. The name's ending alone decides
    // between workbook and text.
    const QString name = m_file->text().trimmed();
    if (IsWorkbookName(name))
        exportWorkbook(name);
    else
        exportDelimited(name);
}

// Errors are caught and shown here, whereas exportWorkbook lets them go on to its caller. The
// buttons are restored on both ways out, before the closing message appears.
void Tfrm_Hatarolt::exportDelimited(const QString& name)
{
    m_stop->setEnabled(true);
    m_start->setEnabled(false);
    m_clip->setEnabled(false);
    // Must be set before the writer starts, because step() returns it: left false, it would stop
    // the export at the first row.
    m_running = true;
    // A maximum of 0 would turn the bar into a busy indicator, so an empty dataset counts as one
    // row.
    m_progress->setMaximum(std::max(1, m_data.recordCount()));
    m_progress->setValue(0);
    bool ok = false;
    qint64 missing = 0;
    try {
        // The checked fields and the options are read once, before the first row; changing a box
        // during the run has no effect on this file.
        const DelimitedLines builder(m_data, checkedFields(), options());
        missing = builder.write(name, [this](int r) { return step(r); });
        m_progress->setValue(0);
        ok = true;
    } catch (const std::exception& e) {
        m_progress->setValue(0);
        // A StoreError carries its text as a QString; other exceptions have only the bytes of
        // what(), read as UTF-8.
        const auto* se = dynamic_cast<const StoreError*>(&e);
        ShowError(QStringLiteral("Hiba: ") + (se ? se->message() : QString::fromUtf8(e.what())), this);
    }
    m_running = false;
    m_stop->setEnabled(false);
    m_start->setEnabled(true);
    m_clip->setEnabled(true);
    if (!ok)
        return;
    ShowInfo(name + QStringLiteral(" file kész.") + MissingCharsNote(missing), this);
    if (m_openAfter->isChecked()) {
        ShellOpen(QFileInfo(name).absoluteFilePath());
        accept();
    }
}

void Tfrm_Hatarolt::exportWorkbook(const QString& name)
{
    // An ".xls" name is written as ".xlsx", the ending the workbook's format needs.
    const QString path = WorkbookPath(name);
    // The box is changed to the name really written, so the user sees where the workbook went and
    // a repeated export uses the same name.
    if (path != name)
        m_file->setText(path);
    m_stop->setEnabled(true);
    m_start->setEnabled(false);
    m_clip->setEnabled(false);
    m_running = true;
    m_progress->setMaximum(std::max(1, m_data.recordCount()));
    m_progress->setValue(0);
    // Puts the window back in its idle state when the function is left, also when WriteWorkbook
    // throws. The exception then goes on to the caller with the buttons already usable.
    struct Done
    {
        Tfrm_Hatarolt* w;
        ~Done()
        {
            w->m_running = false;
            w->m_progress->setValue(0);
            w->m_stop->setEnabled(false);
            w->m_start->setEnabled(true);
            w->m_clip->setEnabled(true);
        }
    } done{this};
    // A stop makes step() return false; WriteWorkbook then ends normally and keeps the rows
    // written so far, so the code below runs for a shortened workbook too.
    WriteWorkbook(m_data, checkedFields(), path, [this](int r) { return step(r); });
    if (m_openAfter->isChecked()) {
        ShellOpen(QFileInfo(path).absoluteFilePath());
        accept();
    }
}

// Builds all lines in memory first and touches the clipboard at the end, so a failed run leaves
// its old content in place.
void Tfrm_Hatarolt::copyToClipboard()
{
    if (m_running)
        return;
    m_stop->setEnabled(true);
    m_start->setEnabled(false);
    m_clip->setEnabled(false);
    m_running = true;
    m_progress->setMaximum(std::max(1, m_data.recordCount()));
    m_progress->setValue(0);
    QStringList lines;
    try {
        DelimitedOptions o = options();
        const DelimitedLines builder(m_data, checkedFields(), o, DelimitedLines::Target::Clipboard);
        lines = builder.build([this](int r) { return step(r); });
    } catch (const StoreError& e) {
        ShowError(QStringLiteral("Hiba: ") + e.message(), this);
        // With no lines and the flag cleared, the test below counts the run as failed.
        lines.clear();
        m_running = false;
    }
    // A run that went to its end still has m_running set and counts even without lines. A stopped
    // run has it cleared but is copied if it has any lines. Only a run with neither, such as a
    // failed one, ends here. The test must come before the flag is reset.
    const bool ok = m_running || !lines.isEmpty();
    m_running = false;
    m_progress->setValue(0);
    m_stop->setEnabled(false);
    m_start->setEnabled(true);
    m_clip->setEnabled(true);
    if (!ok)
        return;
    QString text;
    // The last line gets its line end too: the lines "a;b" and "1;2" give two complete rows, each
    // closed by a carriage return and a line feed.
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text);
    ShowInfo(QStringLiteral("Adatok vágólapra másolása kész."), this);
}

} // namespace tekavo
