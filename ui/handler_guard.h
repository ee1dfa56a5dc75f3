#pragma once
// Every handler of the form (a button, a timer, a track bar, an up-down) runs through a guard: an
// exception it raises ends that handler, its text goes to the operator in an error box titled
// "Konsivo", and the message loop goes on. After the handler, ended or not, the guard lets the form
// show what the handler changed in the form's state. An exception must never leave a slot: Qt
// does not define what happens then.

#include <functional>
#include <string_view>

#include <QPointer>
#include <QWidget>

namespace konsivo {

class HandlerGuard {
public:
    HandlerGuard() = default;
    // owner parents the error box; afterHandler (may be empty) runs after every handler.
    HandlerGuard(QWidget* owner, std::function<void()> afterHandler);

    // Never throws.
    void operator()(const std::function<void()>& handler) const;

private:
    QPointer<QWidget> owner_;
    std::function<void()> afterHandler_;
};

// The error box of the message loop. Only one is open at a time: a handler that fails again while
// the box waits for the operator (the timers go on ticking under it) writes its text to the log
// instead of stacking a further box on the first.
void showHandlerError(QWidget* owner, std::string_view text);

}  // namespace konsivo
