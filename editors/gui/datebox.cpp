/*
 * Reads a date as typed and wraps that reading in an edit box with arrows. The box keeps no date
 * of its own: the text of the line edit is the only state, and value(), problem(), stepping and
 * leaving the box each have it read anew by ReadTypedDate. Unfinished or wrong text may therefore
 * stand in the box and is reported through problem(). setValue writes the one fixed form, on which
 * the selection offsets in stepBy depend.
 */
#include "editors/gui/datebox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace tekavo {

namespace {

// The fixed positions matter: year at 0 to 3, month at 5 and 6, day at 8 and 9. stepBy selects by
// these offsets.
const QString Shown = QStringLiteral("yyyy.MM.dd");

// Serves both the typing filter and the caret lookup. A character added here must go into the
// separators expression of ReadTypedDate too, or it could be typed but not read.
bool isSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-') || c.isSpace();
}

// Takes only 0 to 9, where QChar::isDigit would also accept the digits of other scripts. An empty
// string is not a number.
bool allDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// "2023 februárja": the month with its possessive ending.
QString monthOfYear(int year, int month)
{
    static const char* const names[] = {"januárja",    "februárja", "márciusa",  "áprilisa",
                                        "májusa",      "júniusa",   "júliusa",   "augusztusa",
                                        "szeptembere", "októbere",  "novembere", "decembere"};
    // The month must be 1 to 12, as it indexes the table directly; ReadTypedDate checks the range
    // before it calls this.
    return QString::number(year) + QLatin1Char(' ') + QString::fromUtf8(names[month - 1]);
}

TypedDate impossible(const QString& text, const QString& why)
{
    TypedDate r;
    r.state = TypedDate::State::Impossible;
    r.problem = QStringLiteral("„%1” nem létező dátum: %2").arg(text, why);
    return r;
}

// Which part of the typed text (0 year, 1 month, 2 day) holds the position.
int partAt(const QString& text, int pos)
{
    const QString t = text.left(pos);
    bool separated = false;
    for (const QChar c : text)
        separated = separated || isSeparator(c);
    // Without separators the place is counted in digits, and a caret on a border belongs to the
    // part before it. In "20190517" positions 0 to 4 are the year, 5 and 6 the month, 7 and 8 the
    // day.
    if (!separated) {
        const int yearDigits = text.size() == 6 ? 2 : 4;
        return pos <= yearDigits ? 0 : pos <= yearDigits + 2 ? 1 : 2;
    }
    int part = 0;
    bool inDigits = false;
    for (const QChar c : t) {
        if (isSeparator(c)) {
            // Only a separator right after a digit ends a part, so the dot and space in "2019. 05.
            // 17." count once. The dot at the end would give part 3, which is why the result is
            // capped at 2.
            if (inDigits)
                ++part;
            inDigits = false;
        } else {
            inDigits = true;
        }
    }
    // The caret right after a separator stands at the start of the next part.
    return std::min(part, 2);
}

} // namespace

TypedDate ReadTypedDate(const QString& text, const QDate& today)
{
    TypedDate r;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return r;
    const QString unreadable = QStringLiteral("„%1” nem olvasható dátumként. A dátumot év, hónap, nap "
                                              "sorrendben kell beírni, például 2019.05.17, 2019-05-17 "
                                              "vagy 20190517.")
                                   .arg(t);
    // A run of separators splits once, and the empty piece after a closing dot is dropped, so
    // "2019. 05. 17." gives exactly three parts.
    static const QRegularExpression separators(QStringLiteral("[./\\-\\s]+"));
    const QStringList parts = t.split(separators, Qt::SkipEmptyParts);
    QString y, m, d;
    if (parts.size() == 1 && allDigits(parts.at(0)) && (parts.at(0).size() == 8 || parts.at(0).size() == 6)) {
        const QString& s = parts.at(0);
        // Month and day take the last four digits and the year the rest: "190517" gives 19, 05 and
        // 17.
        const int yearDigits = s.size() - 4;
        y = s.left(yearDigits);
        m = s.mid(yearDigits, 2);
        d = s.mid(yearDigits + 2, 2);
    } else if (parts.size() == 3 && allDigits(parts.at(0)) && allDigits(parts.at(1)) &&
               allDigits(parts.at(2)) && (parts.at(0).size() == 4 || parts.at(0).size() == 2) &&
               parts.at(1).size() <= 2 && parts.at(2).size() <= 2) {
        y = parts.at(0);
        m = parts.at(1);
        d = parts.at(2);
    } else {
        r.state = TypedDate::State::Impossible;
        r.problem = unreadable;
        return r;
    }
    int year = y.toInt();
    const int month = m.toInt();
    const int day = d.toInt();
    if (y.size() == 2) {
        // A purchase lies in the past: the latest century that does not pass this year.
        year += 2000;
        // Only the years are compared. With today in 2024, "24" becomes 2024, while "25" gives
        // 2025 and falls back to 1925.
        if (year > today.year())
            year -= 100;
    }
    if (year == 0)
        return impossible(t, QStringLiteral("0. év nincs."));
    if (month < 1 || month > 12)
        return impossible(t, QStringLiteral("a hónap 1 és 12 közötti szám lehet."));
    if (day < 1)
        return impossible(t, QStringLiteral("a nap legalább 1 lehet."));
    // Needs the year and month checks above, since an invalid QDate reports 0 days. For 2023.02.29
    // this is 28, so the day is refused.
    const int days = QDate(year, month, 1).daysInMonth();
    if (day > days)
        return impossible(t, QStringLiteral("%1 csak %2 napos.").arg(monthOfYear(year, month)).arg(days));
    r.state = TypedDate::State::Date;
    r.date = QDate(year, month, day);
    return r;
}

DateBox::DateBox(QWidget* parent) : QAbstractSpinBox(parent)
{
    setAccelerated(false);
    setKeyboardTracking(true);
    // The longest usual form, "2019. 05. 17.", has 13 characters and fits.
    lineEdit()->setMaxLength(16);
}

void DateBox::setValue(const QDate& d)
{
    lineEdit()->setText(d.isValid() ? d.toString(Shown) : QString());
}

TypedDate DateBox::read() const
{
    return ReadTypedDate(lineEdit()->text());
}

QDate DateBox::value() const
{
    const TypedDate r = read();
    return r.state == TypedDate::State::Date ? r.date : QDate();
}

// Spaces alone count as empty, but a lone "." does not: read() calls that impossible.
bool DateBox::isEmptyDate() const
{
    return lineEdit()->text().trimmed().isEmpty();
}

QString DateBox::problem() const
{
    return read().problem;
}

QValidator::State DateBox::validate(QString& input, int& /*pos*/) const
{
    // Any digits and separators may stand while typing; what they mean is read when needed.
    for (const QChar c : input)
        if (!isSeparator(c) && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return QValidator::Invalid;
    // Acceptable only means that the characters are allowed; whether they form a date is for
    // problem() to tell.
    return QValidator::Acceptable;
}

void DateBox::stepBy(int steps)
{
    const TypedDate r = read();
    if (r.state == TypedDate::State::Empty) {
        setValue(QDate::currentDate());
        // Selects the day, so the next arrow moves from today by days.
        lineEdit()->setSelection(8, 2);
        return;
    }
    if (r.state != TypedDate::State::Date)
        return;
    // The start of a selection decides, not the caret. With the whole text selected it is 0, so an
    // arrow steps the year.
    const int part = partAt(lineEdit()->text(), lineEdit()->hasSelectedText() ? lineEdit()->selectionStart()
                                                                              : lineEdit()->cursorPosition());
    // QDate keeps the result a real day by shortening it: 2019.01.31 plus one month is 2019.02.28.
    const QDate d = part == 0   ? r.date.addYears(steps)
                    : part == 1 ? r.date.addMonths(steps)
                                : r.date.addDays(steps);
    // A step outside the years 1 to 9999 is dropped and the text stays, which also keeps the year
    // at four digits for the offsets below.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return;
    setValue(d);
    // The stepped part stays selected, so the next arrow or digits go to it.
    static const int starts[] = {0, 5, 8};
    lineEdit()->setSelection(starts[part], part == 0 ? 4 : 2);
}

QAbstractSpinBox::StepEnabled DateBox::stepEnabled() const
{
    // An unreadable text has nothing to step from; an empty box keeps both arrows because stepBy
    // fills in today.
    return read().state == TypedDate::State::Impossible ? StepNone : (StepUpEnabled | StepDownEnabled);
}

void DateBox::focusInEvent(QFocusEvent* e)
{
    QAbstractSpinBox::focusInEvent(e);
    // Entering the box selects the whole date, so typing replaces it; a click places the caret.
    if (e->reason() != Qt::MouseFocusReason && e->reason() != Qt::PopupFocusReason &&
        e->reason() != Qt::ActiveWindowFocusReason)
        selectAll();
}

void DateBox::focusOutEvent(QFocusEvent* e)
{
    QAbstractSpinBox::focusOutEvent(e);
    // A readable date is shown as it is kept; anything else stays as typed.
    const TypedDate r = read();
    // "19.5.17" turns into "2019.05.17" here, so the century chosen for a short year becomes
    // visible on leaving the box.
    if (r.state == TypedDate::State::Date && lineEdit()->text() != r.date.toString(Shown))
        setValue(r.date);
}

void DateBox::keyPressEvent(QKeyEvent* e)
{
    // Delete empties the box when there is nothing after the caret or all is selected.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        const QLineEdit* le = lineEdit();
        const bool all = le->hasSelectedText() && le->selectedText() == le->text();
        // At the end of the text a plain Delete would have nothing to remove, so it is free to
        // mean "empty the box". Elsewhere it goes on to the base class and deletes as usual.
        if (all || (!le->hasSelectedText() && le->cursorPosition() == le->text().size())) {
            lineEdit()->clear();
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(e);
}

} // namespace tekavo
