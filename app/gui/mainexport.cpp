// The main window's export commands: HTML page, delimited text and workbook, the
// SQL console and shelf labels.
#include "tfrm_main.h"

#include "basicservices.h"
#include "beall.h"
#include "tfrm_dymo.h"
#include "tfrm_grid2html.h"
#include "tfrm_hatarolt.h"
#include "tfrm_import.h"
#include "tfrm_isbnimport.h"
#include "tfrm_sql.h"
#include "views.h"

#include <QAction>
#include <QTableView>

namespace tekavo {

void Tfrm_Main::connectExportActions()
{
    connect(m_actions.value(QStringLiteral("aHtml")), &QAction::triggered, this, [this] {
        LastAction = QStringLiteral("aHtml");
        guarded([this] {
            QTableView* grid = currentGrid();
            Dataset& data = shownDataset();
            if (!grid || !data.isOpen())
                return;
            const int type = currentType();
            const QString title = type == 0 ? views::tabCaption(0) : views::htmlTitle(type);
            Tfrm_Grid2Html::Execute(grid, data, title, Beall.HtmlPath, this);
        });
    });
    connect(m_actions.value(QStringLiteral("aExcelbe")), &QAction::triggered, this, [this] {
        LastAction = QStringLiteral("aExcelbe");
        guarded([this] {
            Dataset& data = shownDataset();
            if (!data.isOpen())
                return;
            // The export may leave the view elsewhere: back to the item it was on.
            const QVariant az = data.isEmpty() ? QVariant() : data.value(QStringLiteral("az"));
            Tfrm_Hatarolt::Execute(data, QStringLiteral("Tételek.csv"), this);
            if (!az.isNull() && data.isOpen())
                data.locate(QStringLiteral("az"), az);
        });
    });
    // Items brought in: the view is read again on the first new item.
    connect(m_actions.value(QStringLiteral("aImport")), &QAction::triggered, this, [this] {
        LastAction = QStringLiteral("aImport");
        guarded([this] {
            int type = currentType() > 0 ? currentType() : 1;
            if (const int az = Tfrm_Import::Execute(Database1, type, this); az > 0)
                showImported(type, az);
        });
    });
    connect(m_actions.value(QStringLiteral("aImportIsbn")), &QAction::triggered, this, [this] {
        LastAction = QStringLiteral("aImportIsbn");
        guarded([this] {
            if (const int az = Tfrm_IsbnImport::Execute(Database1, this); az > 0)
                showImported(1, az);
        });
    });
    connect(m_actions.value(QStringLiteral("aSQL")), &QAction::triggered, this, [this] {
        LastAction = QStringLiteral("aSQL");
        guarded([this] { Tfrm_SQL::Execute(Database1, this); });
    });
    connect(m_actions.value(QStringLiteral("aDymo")), &QAction::triggered, this, [this] {
        LastAction = QStringLiteral("aDymo");
        guarded([this] {
            Dataset& data = shownDataset();
            // Without a current item there is nothing to label.
            if (!data.isOpen() || data.isEmpty())
                return;
            Tfrm_Dymo::Execute(Database1, data.value(QStringLiteral("az")).toInt(), this);
        });
    });
}

void Tfrm_Main::showImported(int type, int az)
{
    m_index.preload(Database1.folder());
    viewActionExecute(type);
    reopenShownView(az);
}

} // namespace tekavo
