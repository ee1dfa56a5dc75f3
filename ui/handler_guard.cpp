#include "ui/handler_guard.h"

#include <optional>
#include <string>
#include <utility>

#include <QMessageBox>

#include "ui/text_1252.h"
#include "window/window_form.h"

namespace konsivo {

namespace {

constexpr const char* ErrorBoxTitle = "Konsivo";

ErrorBoxes errorBoxes;

// Runs f; what it throws is shown in the error box and goes no further.
void runShowingErrors(QWidget* owner, const std::function<void()>& f)
{
    if (const std::optional<std::string> error = errorOf(f))
        showHandlerError(owner, *error);
}

}  // namespace

HandlerGuard::HandlerGuard(QWidget* owner, std::function<void()> afterHandler)
    : owner_(owner),
      afterHandler_(std::move(afterHandler))
{}

void HandlerGuard::operator()(const std::function<void()>& handler) const
{
    runShowingErrors(owner_, handler);
    // Runs also after a failed handler, once its error box is closed, and its own errors are
    // caught separately.
    if (afterHandler_)
        runShowingErrors(owner_, afterHandler_);
}

void showHandlerError(QWidget* owner, std::string_view text)
{
    errorBoxes.show(text, [&] {
        QMessageBox::critical(owner, QString::fromLatin1(ErrorBoxTitle), fromMessageText(text));
    });
}

}  // namespace konsivo
