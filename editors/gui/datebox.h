#pragma once

#include <QAbstractSpinBox>
#include <QDate>

namespace tekavo {

// What a typed date text means.
struct TypedDate
{
    enum class State
    {
        Empty,     // nothing typed: no date
        Date,      // a real day
        Impossible // not a day of the calendar, or not readable as a date
    };
    State state = State::Empty;
    QDate date;      // the day, when state is Date
    QString problem; // the Hungarian explanation, when state is Impossible
};

// Reads a date as people type it, year first: "2019.05.17", "2019. 05. 17.", "2019-5-17",
// "2019/05/17", "20190517"; a two-digit year ("19.5.17", "190517") is taken in the
// century that does not put the day after `today`'s year.
TypedDate ReadTypedDate(const QString& text, const QDate& today = QDate::currentDate());

// The purchase-date box: a text box for the date as it is typed (digits with or without
// ".", "/" or "-"), with up and down arrows that step the part under the caret (an empty
// box starts from today). Entering it selects the whole text; Tab leaves it at once.
// The box may be empty; Delete at the end of the text, or on a fully selected text,
// empties it. A text that is no real day stays as typed: problem() tells what is wrong.
class DateBox : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // A null date empties the box.
    void setValue(const QDate& date);
    QDate value() const; // null when empty or when the text is no real day
    bool isEmptyDate() const;
    // Empty when the box is empty or holds a real day; otherwise why it is no day.
    QString problem() const;

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TypedDate read() const;
};

} // namespace tekavo
