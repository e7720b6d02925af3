#include "datebox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tekavo {

namespace {
// The day that stands for "no date"; shown as an empty box.
const QDate NoDate(1753, 1, 1);
} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent)
{
    setCalendarPopup(false);
    setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    setMinimumDate(NoDate);
    setMaximumDate(QDate(9999, 12, 31));
    setSpecialValueText(QStringLiteral(" "));
    setDate(NoDate);
}

void DateBox::setValue(const QDate& d)
{
    setDate(d.isValid() && d > NoDate ? d : NoDate);
}

QDate DateBox::value() const
{
    return isEmptyDate() ? QDate() : date();
}

void DateBox::stepBy(int steps)
{
    if (isEmptyDate()) {
        setDate(QDate::currentDate());
        return;
    }
    QDateEdit::stepBy(steps);
    // Stepping below the first real day would land on the empty state.
    if (isEmptyDate())
        setDate(NoDate.addDays(1));
}

QAbstractSpinBox::StepEnabled DateBox::stepEnabled() const
{
    if (isEmptyDate())
        return StepUpEnabled | StepDownEnabled;
    return QDateEdit::stepEnabled();
}

void DateBox::keyPressEvent(QKeyEvent* e)
{
    // Delete empties the box; Backspace too when the whole date is selected.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        setDate(NoDate);
        return;
    }
    if (e->key() == Qt::Key_Backspace && !isEmptyDate()) {
        const QLineEdit* le = lineEdit();
        if (le->hasSelectedText() && le->selectedText() == le->text()) {
            setDate(NoDate);
            return;
        }
    }
    if (isEmptyDate() && !e->text().isEmpty() && e->text().at(0).isDigit()) {
        setDate(QDate::currentDate());
        selectAll();
    }
    QDateEdit::keyPressEvent(e);
}

} // namespace tekavo
