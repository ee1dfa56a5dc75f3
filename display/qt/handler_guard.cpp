/*
 * Runs a handler and then an optional follow-up, turning an exception from either into an error
 * message instead of letting it travel on into Qt's event loop. The follow-up runs even when the
 * handler has thrown. One flag shared by all guards keeps a single box open at a time; errors
 * arriving meanwhile go to the log.
 */
#include "display/qt/handler_guard.h"

#include <exception>
#include <string>
#include <utility>

#include <QMessageBox>

#include "display/qt/text_1252.h"
#include "files/log.h"

namespace konsivo {

namespace {

constexpr const char* ErrorBoxTitle = "Konsivo";

bool errorBoxOpen = false;

}  // namespace

HandlerGuard::HandlerGuard(QWidget* owner, std::function<void()> afterHandler)
    : owner_(owner), afterHandler_(std::move(afterHandler))
{
}

void HandlerGuard::operator()(const std::function<void()>& handler) const
{
    try {
        handler();
    } catch (const std::exception& e) {
        showHandlerError(owner_, e.what());
    } catch (...) {
        showHandlerError(owner_, "Unknown error");
    }
    if (!afterHandler_)
        return;
    try {
        afterHandler_();
    } catch (const std::exception& e) {
        showHandlerError(owner_, e.what());
    } catch (...) {
        showHandlerError(owner_, "Unknown error");
    }
}

void showHandlerError(QWidget* owner, std::string_view text)
{
    // The box runs its own event loop, so a timer's handler can fail and arrive here before
    // critical() returns.
    if (errorBoxOpen) {
        WriteLog("# " + std::string(text));
        return;
    }
    errorBoxOpen = true;
    QMessageBox::critical(owner, QString::fromLatin1(ErrorBoxTitle), fromMessageText(text));
    errorBoxOpen = false;
}

}  // namespace konsivo
