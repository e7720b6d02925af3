/*
 * Keeps the scripted kinds, queued answers and records of what was shown in one process-wide
 * state. Tests fill the queues and take the records; dialogs call ask(), tell() or exec(), which
 * decide between the script and the real thing. Queues are first in, first out for each kind.
 */
#include "ui/testseam.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QQueue>
#include <QSet>

namespace tekavo {

namespace {
struct State
{
    // Keyed by the kind's number.
    QSet<int> scripted;
    QHash<int, QQueue<TestSeam::Answer>> answers;
    QHash<int, QList<TestSeam::Shown>> shown;
};

State& state()
{
    static State s;
    return s;
}
} // namespace

QString TestSeam::Shown::line() const
{
    return caption.isEmpty() ? text : caption + QLatin1Char('|') + text;
}

void TestSeam::reset()
{
    // Replacing the whole state also drops answers and records left by an earlier test.
    state() = State();
    for (Kind k : {Kind::Message, Kind::FileName, Kind::Text, Kind::Pick, Kind::Period, Kind::Print,
                   Kind::Window, Kind::Shell, Kind::Preview})
        state().scripted.insert(int(k));
}

void TestSeam::release(Kind kind)
{
    // Queued answers stay, and ask() still uses them up before the real dialog appears.
    state().scripted.remove(int(kind));
}

bool TestSeam::scripted(Kind kind)
{
    return state().scripted.contains(int(kind));
}

void TestSeam::queue(Kind kind, Answer answer)
{
    state().answers[int(kind)].enqueue(std::move(answer));
}

void TestSeam::nextAnswer(QMessageBox::StandardButton button)
{
    Answer a;
    a.choice = int(button);
    queue(Kind::Message, std::move(a));
}

void TestSeam::nextFileName(const QString& path)
{
    Answer a;
    a.text = path;
    queue(Kind::FileName, std::move(a));
}

void TestSeam::nextText(const QString& text)
{
    Answer a;
    a.text = text;
    queue(Kind::Text, std::move(a));
}

void TestSeam::nextPick(int choice, const QString& name, bool checked)
{
    Answer a;
    a.choice = choice;
    a.text = name;
    a.checked = checked;
    queue(Kind::Pick, std::move(a));
}

void TestSeam::nextPeriod(const QDate& from, const QDate& to)
{
    Answer a;
    a.from = from;
    a.to = to;
    queue(Kind::Period, std::move(a));
}

void TestSeam::nextPrint(std::function<void(QPrinter&)> setUp)
{
    Answer a;
    a.print = std::move(setUp);
    queue(Kind::Print, std::move(a));
}

QList<TestSeam::Shown> TestSeam::takeShown(Kind kind)
{
    // Taking removes the records, so a second call returns an empty list until something new is
    // shown.
    return state().shown.take(int(kind));
}

QStringList TestSeam::takeLines(Kind kind)
{
    QStringList lines;
    for (const Shown& s : takeShown(kind))
        lines << s.line();
    return lines;
}

std::optional<TestSeam::Answer> TestSeam::ask(Kind kind, Shown shown)
{
    State& s = state();
    QQueue<Answer>& queued = s.answers[int(kind)];
    // A queued answer is enough, even for a kind that is not scripted; only with neither does the
    // real dialog run.
    if (queued.isEmpty() && !s.scripted.contains(int(kind)))
        return std::nullopt;
    s.shown[int(kind)].append(std::move(shown));
    // The default Answer is the cancelling one: choice -1, null text, invalid dates, no functions.
    return queued.isEmpty() ? Answer() : queued.dequeue();
}

bool TestSeam::tell(Kind kind, Shown shown)
{
    // Unlike ask(), this looks only at the scripted kinds and uses up no answer.
    if (!state().scripted.contains(int(kind)))
        return false;
    state().shown[int(kind)].append(std::move(shown));
    return true;
}

int TestSeam::exec(QDialog& window)
{
    // Checked before ask(), which would cancel a scripted window that has no driver instead of
    // running it. A queued answer also guarantees that ask() returns a value below.
    if (state().answers.value(int(Kind::Window)).isEmpty())
        return window.exec();
    const std::optional<Answer> a = ask(Kind::Window, {window.windowTitle(), window.objectName()});
    if (!a->drive)
        return QDialog::Rejected;
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // Delivers the pending show and activation events before the driver starts typing and
    // clicking.
    QCoreApplication::processEvents();
    a->drive(window);
    // A driver that closed the window keeps its result; one that left it open gets Rejected.
    if (window.isVisible())
        window.reject();
    return window.result();
}

} // namespace tekavo
