#pragma once

#include <QAction>
#include <QObject>
#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

namespace tekavo {

// Runs one command of the user interface: LastAction takes the command's name, then the
// body runs; whatever it throws goes to the application error handler and ends the command
// there. False on error. Nothing thrown leaves this function. A command run inside another
// gives LastAction back to the outer one when it ends.
bool RunCommand(const QString& name, const std::function<void()>& body);

// The one way a window connects a signal to a command: the body runs through RunCommand under
// the given name, so that no exception reaches Qt's event loop and the error handler knows
// which command failed. The body may take the signal's leading arguments.
// The connected function takes exactly the arguments the body takes: Qt then passes only
// those, and never a class's private signal tag (QThread::finished's), which a queued
// connection does not carry.
template <typename Sender, typename Signal, typename Body>
QMetaObject::Connection connectCommand(const Sender* sender, Signal signal, const QObject* context,
                                       const QString& name, Body body,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, context,
        [name, body = std::move(body)](auto&&... args) mutable
            requires std::is_invocable_v<Body&, decltype(args)&...>
        { RunCommand(name, [&] { body(args...); }); },
        type);
}

// An action's command, named by the action's object name.
template <typename Body>
QMetaObject::Connection connectCommand(QAction* action, const QObject* context, Body body)
{
    return QObject::connect(action, &QAction::triggered, context,
                            [action, body = std::move(body)](bool checked) mutable {
                                RunCommand(action->objectName(), [&] {
                                    if constexpr (std::is_invocable_v<Body&, bool>)
                                        body(checked);
                                    else
                                        body();
                                });
                            });
}

} // namespace tekavo
