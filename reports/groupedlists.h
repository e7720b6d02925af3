#pragma once

#include "reportlayout.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QRadioButton;
class QWidget;

namespace tekavo {
class Store;
}

namespace tekavo::reports {

// A grouping of a grouped list: the item's key field, the picker of a single group.
struct GroupOption
{
    QString caption;
    QString keyField;    // "mufaj"; the name field is keyField + "_nev"
    QString pickTable;   // lookup table of the picker
    int scope;           // `tip` of the picker's rows; -1: all rows
    QString pickCaption; // title of the picker

    QString nameField() const { return keyField + QStringLiteral("_nev"); }
    // The joined lookup's name, then the title; named with their tables, as the item table
    // keeps name copies of the same names.
    QString orderBy() const
    {
        return QStringLiteral("ORDER BY ") + keyField + QLatin1Char('.') + nameField() +
               QStringLiteral(", konyv.cim");
    }
};

struct GroupedInfo
{
    QString windowCaption;
    QString windowName; // frm_NyomKonyv3 ...
    QString heading;
    QString identifier; // empty: none printed
    QString brand;
    QString layoutName;
    QList<GroupOption> options;
};
GroupedInfo groupedInfo(int type);

// The report query of a grouped list without its condition (one column or join a line).
QStringList groupedQueryLines(int type);
// The condition lines: the item type, the single group when `groupKey` >= 0, and the order.
QString groupedCondition(int type, const GroupOption& option, int groupKey);
ReportLayout groupedLayout(int type, const GroupOption& option);

// The options window of the grouped list of an item type.
class Tfrm_NyomCsop : public QDialog
{
    Q_OBJECT
public:
    Tfrm_NyomCsop(int type, QWidget* owner = nullptr);
    QList<QRadioButton*> options;
    QCheckBox* CheckBox1 = nullptr;
    int selectedOption() const;

protected:
    void done(int r) override;

private:
    QString m_section;
};

// Options step: the window, and the picker when only one group is to be printed. False
// when nothing is to be printed; otherwise the chosen option and group key (-1: all).
// `directorKey` preselects the VHS director picker (-1: none). Tests answer the window
// through TestSeam: the option's index as the pick, the check box as its check.
bool AskGroupedOptions(Store& store, int type, GroupOption& option, int& groupKey, int directorKey = -1,
                       QWidget* owner = nullptr);

// The whole grouped list of an item type: options, picker, preview.
void PrintGrouped(Store& store, int type, int directorKey = -1, QWidget* owner = nullptr);
// The report for a known option and group (command line, tests).
void PreviewGrouped(Store& store, int type, const GroupOption& option, int groupKey,
                    QWidget* owner = nullptr);
// The complete statement of the report: the fixed part followed by the condition lines.
QStringList groupedSql(int type, const GroupOption& option, int groupKey);

} // namespace tekavo::reports
