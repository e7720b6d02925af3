#pragma once

#include <QDate>
#include <QDialog>
#include <QPair>

#include <functional>

class QDateEdit;

namespace tekavo::reports {

// The quick buttons of the period window, from the top.
enum class QuickPeriod
{
    Today,     // "Csak a mai nap"
    ThisWeek,  // "Ez a hét": Monday to Sunday of the ISO week of today
    ThisMonth, // "Ez a hónap"
    LastMonth, // "Múlt hónap"
    ThisYear   // "Idén"
};
QPair<QDate, QDate> quickPeriod(QuickPeriod which, const QDate& today);

// "Időszak megadása": the first and the last day of a period.
class Tfrm_Idoszak : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_Idoszak(QWidget* owner = nullptr);

    // Shows the window with the given days; true with the chosen days on OK. Tests answer
    // it through TestSeam.
    static bool Execute(QDate& from, QDate& to, const QString& caption = QString(), QWidget* owner = nullptr);

    QDateEdit* eAlso = nullptr;
    QDateEdit* eFelso = nullptr;
    void setDays(const QDate& from, const QDate& to);
    void applyQuick(QuickPeriod which);

    // "Today" of the quick buttons; tests set their own.
    static std::function<QDate()> today;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;
};

} // namespace tekavo::reports
