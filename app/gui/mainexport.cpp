// The main window's export commands: HTML page, delimited text and workbook, the
// SQL console and shelf labels.
#include "app/gui/tfrm_main.h"

#include "base/basicservices.h"
#include "catalogue/core/beall.h"
#include "catalogue/core/views.h"
#include "export/gui/tfrm_dymo.h"
#include "export/gui/tfrm_grid2html.h"
#include "export/gui/tfrm_hatarolt.h"
#include "export/gui/tfrm_sql.h"
#include "import/gui/tfrm_import.h"
#include "import/gui/tfrm_isbnimport.h"
#include "ui/slots.h"

#include <QAction>
#include <QTableView>

namespace tekavo {

void Tfrm_Main::connectExportActions()
{
    connectCommand(m_actions.value(QStringLiteral("aHtml")), this, [this] {
        QTableView* grid = currentGrid();
        Dataset& data = shownDataset();
        if (!grid || !data.isOpen())
            return;
        const int type = currentType();
        const QString title = type == 0 ? views::tabCaption(0) : views::htmlTitle(type);
        Tfrm_Grid2Html::Execute(grid, data, title, Beall.HtmlPath, this);
    });
    connectCommand(m_actions.value(QStringLiteral("aExcelbe")), this, [this] {
        Dataset& data = shownDataset();
        if (!data.isOpen())
            return;
        // The export may leave the view elsewhere: back to the item it was on.
        const QVariant az = data.isEmpty() ? QVariant() : data.value(QStringLiteral("az"));
        Tfrm_Hatarolt::Execute(data, QStringLiteral("Tételek.csv"), this);
        if (!az.isNull() && data.isOpen())
            data.locate(QStringLiteral("az"), az);
    });
    // Items brought in: the view is read again on the first new item.
    connectCommand(m_actions.value(QStringLiteral("aImport")), this, [this] {
        int type = currentType() > 0 ? currentType() : 1;
        if (const int az = Tfrm_Import::Execute(m_store, type, this); az > 0)
            showImported(type, az);
    });
    connectCommand(m_actions.value(QStringLiteral("aImportIsbn")), this, [this] {
        if (const int az = Tfrm_IsbnImport::Execute(m_store, this); az > 0)
            showImported(1, az);
    });
    connectCommand(m_actions.value(QStringLiteral("aSQL")), this,
                   [this] { Tfrm_SQL::Execute(m_store, this); });
    connectCommand(m_actions.value(QStringLiteral("aDymo")), this, [this] {
        Dataset& data = shownDataset();
        // Without a current item there is nothing to label.
        if (!data.isOpen() || data.isEmpty())
            return;
        Tfrm_Dymo::Execute(m_store, data.value(QStringLiteral("az")).toInt(), this);
    });
}

void Tfrm_Main::showImported(int type, int az)
{
    m_index.preload(m_store.location());
    viewActionExecute(type);
    reopenShownView(az);
}

} // namespace tekavo
