#pragma once

#include <QDate>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <type_traits>

class QDialog;
class QPrinter;

namespace tekavo {

// Where tests stand in for the user. Every modal question and dialog of the program, the
// desktop's shell and the report preview consult this one place the same way: a dialog
// asks for the next scripted answer of its kind and takes it instead of showing itself;
// what it would have shown is recorded for assertions.
//
// Until a test calls reset() the seam is idle and every dialog is real. After reset() every
// kind is scripted: no dialog, shell start or preview window appears; a dialog whose kind
// has no answer queued gets that kind's cancelling answer (a question No, a file dialog,
// the input or the period window cancelled, a picker or list closed without choosing). A
// modal window without a driver queued runs for real (tests close such windows on their
// own), and release() gives a kind back to its real dialogs.
class TestSeam
{
public:
    enum class Kind
    {
        Message,  // message boxes and questions: the button
        FileName, // open, save, folder and "save as PDF" dialogs: the chosen path
        Text,     // the one-line input window: the typed text
        Pick,     // lookup picker (key, name), content list (row), option windows (option, check box)
        Period,   // the period window: the first and the last day
        Print,    // the printer dialog: the printer set-up
        Window,   // a modal window run by a driver that types and clicks in it
        Shell,    // documents, addresses and programs handed to the desktop (recorded only)
        Preview   // reports shown in the preview window (recorded only)
    };

    // One scripted answer; each kind reads its own fields.
    struct Answer
    {
        int choice = -1; // button, key, row or option; -1: closed without choosing
        QString text;    // file name, typed text, picked name; a null text cancels
        bool checked = false;
        QDate from, to;                       // invalid: cancelled
        std::function<void(QPrinter&)> print; // empty: cancelled
        std::function<void(QDialog&)> drive;  // empty: the window is rejected
    };

    // What a dialog showed or asked.
    struct Shown
    {
        Shown(QString caption = QString(), QString text = QString(),
              QMessageBox::Icon icon = QMessageBox::NoIcon, QVariant detail = QVariant())
            : caption(std::move(caption)), text(std::move(text)), icon(icon), detail(std::move(detail))
        {
        }
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QVariant detail; // what more a kind keeps (the laid out report of a preview)
        // "caption|text", or the text alone when there is no caption.
        QString line() const;
    };

    // ---- The test side.
    // Clears every queue and record and scripts every kind from now on.
    static void reset();
    // Real dialogs of the kind again (a test of the real dialog).
    static void release(Kind kind);
    static bool scripted(Kind kind);

    static void nextAnswer(QMessageBox::StandardButton button);
    static void nextAnswer(bool yes) { nextAnswer(yes ? QMessageBox::Yes : QMessageBox::No); }
    static void nextFileName(const QString& path); // empty cancels
    static void nextText(const QString& text);     // a null text cancels
    static void nextPick(int choice, const QString& name = QString(), bool checked = false);
    static void nextPeriod(const QDate& from, const QDate& to);  // invalid days cancel
    static void nextPrint(std::function<void(QPrinter&)> setUp); // empty cancels
    // The next modal window is shown and handed to the driver; a window still open when
    // the driver returns is rejected.
    template <class Window, class Driver> static void nextWindow(Driver driver)
    {
        Answer a;
        if constexpr (std::is_constructible_v<bool, const Driver&>) {
            if (!driver) { // an empty driver: the window is rejected
                queue(Kind::Window, std::move(a));
                return;
            }
        }
        a.drive = [d = std::move(driver)](QDialog& w) { d(static_cast<Window&>(w)); };
        queue(Kind::Window, std::move(a));
    }

    // What was shown or asked since the last take, of one kind.
    static QList<Shown> takeShown(Kind kind = Kind::Message);
    static QStringList takeLines(Kind kind); // Shown::line() of each

    // ---- The dialog side.
    // A dialog that wants an answer: records what it shows and gives the queued answer of
    // its kind (the cancelling one when scripted and none is queued); nothing when the real
    // dialog is to be shown.
    static std::optional<Answer> ask(Kind kind, Shown shown);
    // Something that only shows or performs (an information box, a shell start, a preview):
    // records it; true when the seam stands in and the real thing is not to happen.
    static bool tell(Kind kind, Shown shown);
    // Runs a modal window: by the queued driver when there is one, otherwise exec(). The
    // window's result.
    static int exec(QDialog& window);

private:
    static void queue(Kind kind, Answer answer);
};

} // namespace tekavo
