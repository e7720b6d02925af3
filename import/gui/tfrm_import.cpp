/*
 * Runs the import window, where a file is tried out before anything is written. readFile() opens
 * the source, fillPreview() matches its header and builds one field list per column, and dryRun()
 * runs the import without storing it and enables the import button when at least one item would go
 * in. A changed file or format starts this chain at its beginning, a changed type at the second
 * step and a changed field at the last. runImport() then writes with the same lists. m_source,
 * m_mapping and m_columnBoxes must describe the same file, while m_running and m_cancelled carry a
 * cancel into the running import.
 */
#include "import/gui/tfrm_import.h"

#include "catalogue/core/itemcommands.h"
#include "catalogue/core/views.h"
#include "store/storeerror.h"
#include "ui/filedialogs.h"
#include "ui/messages.h"
#include "ui/slots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tekavo {

namespace {
// Counts data rows; the row of field lists stands above them in the grid.
constexpr int PreviewRows = 10;
} // namespace

Tfrm_Import::Tfrm_Import(Store& store, int type, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("Tfrm_Import"));
    setWindowTitle(QStringLiteral("Importálás"));
    resize(900, 620);
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cbTipus"));
    for (int t = 1; t <= 9; ++t)
        m_type->addItem(views::tabCaption(t), t);
    // Types run from 1 and list positions from 0, so type 3 selects index 2. A type outside 1 to 9
    // is moved to the nearest end.
    m_type->setCurrentIndex(qBound(0, type - 1, 8));
    form->addRow(QStringLiteral("Médiatípus:"), m_type);

    auto* fileRow = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edFajl"));
    m_file->setReadOnly(true);
    auto* browseButton = new QPushButton(QStringLiteral("Tallózás..."), this);
    browseButton->setObjectName(QStringLiteral("btnTallozas"));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browseButton);
    form->addRow(QStringLiteral("Fájl:"), fileRow);

    auto* optRow = new QHBoxLayout;
    m_sep = new QComboBox(this);
    m_sep->setObjectName(QStringLiteral("cbElvalaszto"));
    // Empty data means that the reader detects the separator; readOptions() then leaves the option
    // at its default.
    m_sep->addItem(QStringLiteral("felismeri"), QString());
    m_sep->addItem(QStringLiteral(";"), QStringLiteral(";"));
    m_sep->addItem(QStringLiteral("TAB"), QStringLiteral("\t"));
    m_sep->addItem(QStringLiteral(","), QStringLiteral(","));
    m_sep->addItem(QStringLiteral("|"), QStringLiteral("|"));
    m_qual = new QComboBox(this);
    m_qual->setObjectName(QStringLiteral("cbSzovegjelolo"));
    // Detection needs a mark of its own here, because empty data already stands for "no qualifier"
    // in the last entry.
    m_qual->addItem(QStringLiteral("felismeri"), QStringLiteral("?"));
    m_qual->addItem(QStringLiteral("\""), QStringLiteral("\""));
    m_qual->addItem(QStringLiteral("'"), QStringLiteral("'"));
    m_qual->addItem(QStringLiteral("nincs"), QString());
    m_enc = new QComboBox(this);
    m_enc->setObjectName(QStringLiteral("cbKodolas"));
    m_enc->addItem(QStringLiteral("felismeri"), QString());
    m_enc->addItem(QStringLiteral("UTF-8"), QStringLiteral("utf8"));
    m_enc->addItem(QStringLiteral("1250-es kódlap"), QStringLiteral("cp1250"));
    optRow->addWidget(new QLabel(QStringLiteral("Elválasztó:"), this));
    optRow->addWidget(m_sep);
    optRow->addWidget(new QLabel(QStringLiteral("Szövegjelölő:"), this));
    optRow->addWidget(m_qual);
    optRow->addWidget(new QLabel(QStringLiteral("Kódolás:"), this));
    optRow->addWidget(m_enc);
    optRow->addStretch(1);
    form->addRow(QStringLiteral("Beolvasás:"), optRow);
    top->addLayout(form);

    m_about = new QLabel(this);
    m_about->setObjectName(QStringLiteral("lblFajl"));
    top->addWidget(m_about);
    top->addWidget(new QLabel(
        QStringLiteral("Az első sorok és az oszlopok mezői (a legördülő listákkal módosítható):"), this));
    m_preview = new QTableWidget(this);
    m_preview->setObjectName(QStringLiteral("grdElonezet"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setTabKeyNavigation(false); // Tab goes on to the next control, the arrows move in the grid
    top->addWidget(m_preview, 3);
    top->addWidget(new QLabel(QStringLiteral("Próbafuttatás eredménye:"), this));
    m_summary = new QPlainTextEdit(this);
    m_summary->setObjectName(QStringLiteral("memOsszegzes"));
    m_summary->setReadOnly(true);
    top->addWidget(m_summary, 2);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    top->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_import = new QPushButton(QStringLiteral("Importálás"), this);
    m_import->setObjectName(QStringLiteral("btnImport"));
    m_import->setEnabled(false);
    m_cancel = new QPushButton(QStringLiteral("Mégsem"), this);
    m_cancel->setObjectName(QStringLiteral("btnMegsem"));
    buttons->addWidget(m_import);
    buttons->addWidget(m_cancel);
    top->addLayout(buttons);

    connectCommand(browseButton, &QPushButton::clicked, this, QStringLiteral("btnTallozClick"),
                   [this] { browse(); });
    // The signals are connected after the lists are filled and preset, so building the window does
    // not start a read. Without a file a change has no effect yet; readOptions() picks it up when
    // one is chosen.
    for (QComboBox* box : {m_sep, m_qual, m_enc})
        connectCommand(box, &QComboBox::currentIndexChanged, this, QStringLiteral("FormatChange"), [this] {
            if (!m_file->text().isEmpty())
                readFile();
        });
    // The file's content does not depend on the type, so the open source is kept and just the
    // fields, the mapping and the trial run are renewed.
    connectCommand(m_type, &QComboBox::currentIndexChanged, this, QStringLiteral("TypeChange"), [this] {
        if (m_source)
            fillPreview();
    });
    connectCommand(m_import, &QPushButton::clicked, this, QStringLiteral("btnImportClick"),
                   [this] { runImport(); });
    connect(m_cancel, &QPushButton::clicked, this, &Tfrm_Import::reject);
}

Tfrm_Import::~Tfrm_Import() = default;

void Tfrm_Import::reject()
{
    // Escape and the window's close button come here too. While an import runs, runImport() is
    // still on the stack and needs the window, so only the flag is set; the progress callback
    // passes it on and the import rolls back.
    if (m_running) {
        m_cancelled = true;
        return;
    }
    QDialog::reject();
}

int Tfrm_Import::type() const
{
    return m_type->currentData().toInt();
}

int Tfrm_Import::Execute(Store& store, int& type, QWidget* parent)
{
    // Gives 0 and leaves `type` as it was when the window is not accepted. Otherwise `type`
    // becomes the one chosen in the window, which may differ from the one passed in.
    Tfrm_Import f(store, type, parent);
    if (f.exec() != QDialog::Accepted)
        return 0;
    type = f.type();
    return f.firstNewItem();
}

void Tfrm_Import::browse()
{
    const QString path =
        OpenFileDialog(this, QStringLiteral("Importálandó fájl"), QFileInfo(m_file->text()).absolutePath(),
                       QStringLiteral("Határolt szöveg és munkafüzet (*.csv *.txt *.xlsx);;Minden fájl (*)"));
    if (!path.isEmpty())
        setFile(path);
}

void Tfrm_Import::setFile(const QString& path)
{
    m_file->setText(path);
    readFile();
}

DelimitedReadOptions Tfrm_Import::readOptions() const
{
    DelimitedReadOptions o;
    const QString sep = m_sep->currentData().toString();
    if (!sep.isEmpty())
        o.separator = sep.at(0);
    const QString q = m_qual->currentData().toString();
    if (q != QLatin1String("?")) {
        // The flag tells a chosen empty qualifier, meaning none, from no choice at all.
        o.qualifierSet = true;
        o.qualifier = q;
    }
    o.encoding = m_enc->currentData().toString();
    return o;
}

void Tfrm_Import::readFile()
{
    // The old file's state goes first, so a failed open leaves an empty grid, a disabled button
    // and the error text. The grid owns the field lists and deletes them with its cells, so the
    // pointers in m_columnBoxes must not outlive them.
    m_source.reset();
    m_preview->clear();
    m_preview->setRowCount(0);
    m_preview->setColumnCount(0);
    m_columnBoxes.clear();
    m_import->setEnabled(false);
    m_summary->clear();
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_source = OpenImportSource(m_file->text(), readOptions());
        QApplication::restoreOverrideCursor();
    } catch (const StoreError& e) {
        // Override cursors stack up, so each one set needs its own restore, on the error path as
        // well.
        QApplication::restoreOverrideCursor();
        m_about->setText(QString());
        m_summary->setPlainText(e.message());
        return;
    }
    m_about->setText(
        QStringLiteral("%1 — %2 adatsor").arg(m_source->description()).arg(m_source->rowCount()));
    fillPreview();
}

void Tfrm_Import::fillPreview()
{
    try {
        m_fields = ImportFields(m_store, type());
        m_mapping = MapImportHeader(m_store, type(), m_source->header());
    } catch (const StoreError& e) {
        m_summary->setPlainText(e.message());
        return;
    }
    const QStringList header = m_source->header();
    m_preview->clear();
    m_preview->setColumnCount(int(header.size()));
    m_preview->setHorizontalHeaderLabels(header);
    // Row 0 holds the field lists; data rows start at 1.
    m_preview->setRowCount(1);
    m_preview->setVerticalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Mező")));
    m_columnBoxes.clear();
    for (int c = 0; c < header.size(); ++c) {
        auto* box = new QComboBox(m_preview);
        box->setObjectName(QStringLiteral("cbMezo%1").arg(c));
        // Above it stands only the column's title in the grid's header.
        box->setAccessibleName(QStringLiteral("A(z) „%1” oszlop mezője").arg(header.at(c)));
        box->addItem(QStringLiteral("(kimarad)"), QString());
        for (const ImportField& f : std::as_const(m_fields))
            box->addItem(f.label == f.name ? f.name : QStringLiteral("%1 (%2)").arg(f.label, f.name), f.name);
        const QString field = m_mapping.columns.value(c).field;
        // findData() gives -1 for a field that is not offered, and the maximum turns that into
        // entry 0, the column left out. The choice is set before the signal is connected;
        // otherwise each preset column would start a trial run of its own, where one at the end is
        // enough.
        box->setCurrentIndex(std::max(0, box->findData(field)));
        connectCommand(box, &QComboBox::currentIndexChanged, this, QStringLiteral("MappingChange"),
                       [this] { mappingChanged(); });
        m_preview->setCellWidget(0, c, box);
        m_columnBoxes << box;
    }
    int r = 1;
    m_source->forEachRow([&](int line, const QVariantList& cells) {
        m_preview->setRowCount(r + 1);
        // Shows the line number in the file rather than the grid row, so a refused line can be
        // found in the preview.
        m_preview->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(line)));
        // Cells beyond the header have no column to go to, and a short row leaves its last columns
        // empty.
        for (int c = 0; c < cells.size() && c < header.size(); ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(cells.at(c).toString()));
        // The tenth data row goes into grid row 10; r then becomes 11, the answer is false and the
        // source stops reading.
        return ++r <= PreviewRows;
    });
    m_preview->resizeColumnsToContents();
    dryRun();
}

ImportMapping Tfrm_Import::currentMapping() const
{
    ImportMapping m;
    // The mapping is taken from the lists as they stand now, not from m_mapping, so the user's
    // choices count. usedBy remembers which header last took a field: if two columns are both set
    // to "cim", the second one reports the clash with both titles. Columns left out share the
    // empty field and are not compared.
    QHash<QString, QString> usedBy;
    const QStringList header = m_source ? m_source->header() : QStringList();
    for (int c = 0; c < m_columnBoxes.size(); ++c) {
        ImportColumn col;
        col.header = header.value(c);
        col.field = m_columnBoxes.at(c)->currentData().toString();
        col.ignored = col.field.isEmpty();
        if (!col.field.isEmpty() && usedBy.contains(col.field))
            m.problems << QStringLiteral("A(z) „%1” és a(z) „%2” oszlop ugyanazt a mezőt tölti ki (%3).")
                              .arg(usedBy.value(col.field), col.header, col.field);
        usedBy.insert(col.field, col.header);
        m.columns << col;
    }
    return m;
}

void Tfrm_Import::mappingChanged()
{
    dryRun();
}

void Tfrm_Import::dryRun()
{
    // The button stays off until this run succeeds, so an early return or an error below leaves
    // nothing to start.
    m_import->setEnabled(false);
    if (!m_source)
        return;
    // Of the problems found by the first matching, just the unknown headers are repeated. Doubled
    // fields are judged afresh by currentMapping(), since the user may have resolved them in the
    // lists.
    QStringList lines;
    // Headers the program did not know stay out unless the user picks a field for them.
    for (const QString& p : std::as_const(m_mapping.problems))
        if (p.startsWith(QLatin1String("Ismeretlen")))
            lines << p + QStringLiteral(" – kimarad, hacsak nem választ neki mezőt.");
    const ImportMapping m = currentMapping();
    if (!m.problems.isEmpty()) {
        m_summary->setPlainText((lines + m.problems).join(QLatin1Char('\n')));
        return;
    }
    ImportOptions o;
    o.type = type();
    o.dryRun = true;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const ImportSummary s = ImportItems(m_store, *m_source, m, o);
        QApplication::restoreOverrideCursor();
        lines << ImportSummaryLines(s, true);
        if (!s.refused.isEmpty())
            lines << QStringLiteral("A hibás sorok kimaradnak, a többi bekerül.");
        // Refused rows alone do not block the import, because runImport() skips them; one
        // acceptable item is enough.
        m_import->setEnabled(s.items > 0);
    } catch (const StoreError& e) {
        QApplication::restoreOverrideCursor();
        lines << e.message();
    }
    m_summary->setPlainText(lines.join(QLatin1Char('\n')));
}

void Tfrm_Import::runImport()
{
    // The progress callback processes events, so a click can arrive while an import is under way;
    // m_running keeps a second one from starting inside it.
    if (!m_source || m_running)
        return;
    ImportOptions o;
    o.type = type();
    o.skipBad = true; // the dry run has shown the refused rows; the window imports the rest
    // A maximum of 0 would turn the bar into a busy indicator, hence at least 1.
    m_progress->setMaximum(std::max(1, m_source->rowCount()));
    m_cancelled = false;
    o.progress = [this](int done, int) {
        // With 250 rows the bar moves at 100, 200 and 250. Events are handled only at these
        // points, so a click on cancel takes effect there and not after each row.
        if (done % 100 == 0 || done == m_progress->maximum()) {
            m_progress->setValue(done);
            QApplication::processEvents();
        }
        return !m_cancelled;
    };
    m_running = true;
    m_import->setEnabled(false);
    // A changed field would call dryRun() in the middle of the open transaction, so the lists are
    // locked for the time of the import.
    for (QComboBox* b : std::as_const(m_columnBoxes))
        b->setEnabled(false);
    ImportSummary s;
    try {
        s = ImportItems(m_store, *m_source, currentMapping(), o);
    } catch (const StoreError& e) {
        // Cleared before the message is shown, so that the window can be closed again.
        // fillPreview() then builds new, enabled field lists and repeats the trial run.
        m_running = false;
        ShowError(e.message(), this);
        fillPreview();
        return;
    }
    m_running = false;
    if (s.cancelled) {
        m_progress->setValue(0);
        m_summary->setPlainText(QStringLiteral("Az importálás megszakítva, a katalógus nem változott."));
        for (QComboBox* b : std::as_const(m_columnBoxes))
            b->setEnabled(true);
        // Neither the catalogue nor the field choices have changed, so the last trial run still
        // holds and the button can come back without another.
        m_import->setEnabled(true);
        return;
    }
    // Must be set before accept() ends the window's event loop, as Execute() reads it right
    // afterwards.
    m_firstAz = s.firstAz;
    ShowInfo(ImportSummaryLines(s, false).join(QLatin1Char('\n')), this);
    accept();
}

} // namespace tekavo
