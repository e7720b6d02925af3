#pragma once

#include <QAction>
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tekavo {

// Runs one command of the user interface: LastAction takes the command's name, then the
// body runs; whatever it throws goes to the application error handler and ends the command
// there. False on error. Nothing thrown leaves this function. A command run inside another
// gives LastAction back to the outer one when it ends.
bool RunCommand(const QString& name, const std::function<void()>& body);

namespace slotsdetail {

template <typename F, typename Args, std::size_t... I> constexpr bool takesLeading(std::index_sequence<I...>)
{
    return std::is_invocable_v<F&, std::tuple_element_t<I, Args>...>;
}

template <typename F, typename Args, std::size_t... I>
void callWith(F& f, Args& args, std::index_sequence<I...>)
{
    f(std::get<I>(args)...);
}

// Calls f with as many of the signal's leading arguments as it takes (a slot may take fewer
// arguments than its signal has, as with a plain connect).
template <std::size_t N, typename F, typename Args> void callLeading(F& f, Args& args)
{
    if constexpr (takesLeading<F, Args>(std::make_index_sequence<N>())) {
        callWith(f, args, std::make_index_sequence<N>());
    } else {
        static_assert(N > 0, "the command's body takes none of the signal's arguments");
        if constexpr (N > 0)
            callLeading<N - 1>(f, args);
    }
}

} // namespace slotsdetail

// The one way a window connects a signal to a command: the body runs through RunCommand under
// the given name, so that no exception reaches Qt's event loop and the error handler knows
// which command failed. The body may take the signal's leading arguments.
template <typename Sender, typename Signal, typename Body>
QMetaObject::Connection connectCommand(const Sender* sender, Signal signal, const QObject* context,
                                       const QString& name, Body body,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, context,
        [name, body = std::move(body)](auto&&... args) mutable {
            auto all = std::forward_as_tuple(args...);
            RunCommand(name, [&] { slotsdetail::callLeading<sizeof...(args)>(body, all); });
        },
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
