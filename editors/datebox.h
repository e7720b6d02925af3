#pragma once

#include <QDate>
#include <QDateEdit>

namespace tekavo {

// The purchase-date box: a date with up and down arrows that can also be empty.
// Delete (or Backspace on a fully selected date) empties it; an arrow or a digit in
// an empty box starts from today.
class DateBox : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // A null date empties the box.
    void setValue(const QDate& date);
    QDate value() const; // null when empty
    bool isEmptyDate() const { return date() == minimumDate(); }

    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    StepEnabled stepEnabled() const override;
};

} // namespace tekavo
