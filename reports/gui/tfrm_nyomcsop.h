#pragma once

#include "reports/layouts/groupedlists.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;
class QWidget;

namespace tekavo {
class Store;
}

namespace tekavo::reports {

// The options window of the grouped list of an item type.
class Tfrm_NyomCsop : public QDialog
{
    Q_OBJECT
public:
    Tfrm_NyomCsop(int type, QWidget* owner = nullptr);
    QList<QRadioButton*> options;
    QCheckBox* oneGroupCheck = nullptr;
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

} // namespace tekavo::reports
