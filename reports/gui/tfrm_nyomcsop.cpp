/*
 * Asks how a grouped list is to be printed. AskGroupedOptions takes the option from a scripted
 * answer or from the dialog, then, if one group is wanted, has the user pick that group's key. The
 * dialog builds its radio buttons from groupedInfo, in the same order, so a button's index is also
 * the option's index.
 */
#include "reports/gui/tfrm_nyomcsop.h"

#include "masterdata/gui/picklookup.h"
#include "ui/appfont.h"
#include "ui/testseam.h"
#include "ui/windowplacement.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tekavo::reports {

Tfrm_NyomCsop::Tfrm_NyomCsop(int type, QWidget* owner) : QDialog(owner)
{
    const GroupedInfo info = groupedInfo(type);
    m_section = info.windowName;
    setObjectName(m_section);
    setWindowTitle(info.windowCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* group = new QGroupBox(QStringLiteral("Sorrend (csoport)"), this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto* gl = new QGridLayout(group);
    // Two columns filled downwards, the left one taking the odd option: 5 options make 3 rows, and
    // the fourth (i = 3) lands in row 0 of column 1.
    const int rows = int((info.options.size() + 1) / 2);
    for (int i = 0; i < info.options.size(); ++i) {
        auto* b = new QRadioButton(info.options.at(i).caption, group);
        // The first option starts checked, so there is a choice even if the user goes straight to
        // printing.
        b->setChecked(i == 0);
        gl->addWidget(b, i % rows, i / rows);
        options << b;
    }
    oneGroupCheck = new QCheckBox(QStringLiteral("Csak egy csoport nyomtatása"), this);
    oneGroupCheck->setObjectName(QStringLiteral("CheckBox1"));
    auto* box = new QDialogButtonBox(this);
    auto* print = box->addButton(QStringLiteral("Nyomtat"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("btnNyomtat"));
    print->setDefault(true);
    box->addButton(QStringLiteral("Bezár"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnBezar"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* root = new QVBoxLayout(this);
    root->addWidget(group);
    root->addWidget(oneGroupCheck);
    root->addWidget(box);
    root->setSizeConstraint(QLayout::SetFixedSize);
    ApplyWindowFont(this);
    RestoreWindowPos(this, m_section);
}

// Falls back to the first option when no button is checked.
int Tfrm_NyomCsop::selectedOption() const
{
    for (int i = 0; i < options.size(); ++i)
        if (options.at(i)->isChecked())
            return i;
    return 0;
}

void Tfrm_NyomCsop::done(int r)
{
    SaveWindowPos(this, m_section);
    QDialog::done(r);
}

// Use `option` and `groupKey` only when the result is true: cancelling the group picker returns
// false after `option` has already been overwritten.
bool AskGroupedOptions(Store& store, int type, GroupOption& option, int& groupKey, int directorKey,
                       QWidget* owner)
{
    const QList<GroupOption> choices = groupedInfo(type).options;
    int chosen = 0;
    bool oneGroup = false;
    // Scripted: the option's index (-1: nothing printed) and the "one group" check box.
    QStringList captions;
    for (const GroupOption& o : choices)
        captions << o.caption;
    if (const auto a =
            TestSeam::ask(TestSeam::Kind::Pick, {groupedInfo(type).windowCaption, captions.join(u'|')})) {
        if (a->choice < 0)
            return false;
        // An index past the end takes the last option: 9 among 4 options becomes 3. The item type
        // must have at least one option.
        chosen = std::clamp(a->choice, 0, int(choices.size()) - 1);
        oneGroup = a->checked;
    } else {
        Tfrm_NyomCsop w(type, owner);
        if (w.exec() != QDialog::Accepted)
            return false;
        chosen = w.selectedOption();
        oneGroup = w.oneGroupCheck->isChecked();
    }
    option = choices.at(chosen);
    groupKey = -1;
    if (oneGroup) {
        // The VHS director picker opens on the director of the item last opened in an editor.
        const int initial = type == 6 && option.keyField == QLatin1String("kiado") ? directorKey : -1;
        // An option with a scope of 0 or more passes it along with the field name "tip"; a
        // negative scope passes an empty name and 0.
        const int key = PickLookupKey(store, initial, option.pickTable, option.pickCaption,
                                      option.scope >= 0 ? QStringLiteral("tip") : QString(),
                                      option.scope >= 0 ? option.scope : 0, owner);
        // A negative key means that no group was picked. It must not reach the caller as
        // `groupKey`, where -1 asks for all groups.
        if (key < 0)
            return false;
        groupKey = key;
    }
    return true;
}

} // namespace tekavo::reports
