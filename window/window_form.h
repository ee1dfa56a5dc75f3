#pragma once
// What every front end does alike with the form around its window: the form's state as start-up
// and the entry hand it over, the text of whatever a handler or the window's end steps throw and
// the one error box that shows it, the run listeners' end once the window has gone.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/log.h"
#include "form/form_state.h"
#include "platform/number_format.h"
#include "run/run_events.h"
#include "window/window_wiring.h"

namespace konsivo {

// The form's state for the window: who is told of runs, the levels and time controls start-up
// read, and the user's decimal separator for the factors' texts (asked for here, so a front end
// calls this once its toolkit has taken the user's locale).
inline std::unique_ptr<FormState> windowForm(const StartupValues& values,
                                             const WindowWiring& wiring)
{
    auto form = std::make_unique<FormState>();
    form->Runs = wiring.runs;
    form->LevelValues = values.LevelValues;
    form->TimeControl1 = values.TimeControl1;
    form->TimeControl2 = values.TimeControl2;
    form->DecimalSeparator = localeDecimalSeparator();
    return form;
}

// Runs f; the text of what it throws ("Unknown error" for what is no std::exception), or nothing.
inline std::optional<std::string> errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("Unknown error");
    }
    return std::nullopt;
}

// The message loop's error box, one at a time: a handler that fails again while the box waits for
// the operator (the timers go on ticking under it) writes its text to the log instead of stacking
// a further box on the first.
class ErrorBoxes {
public:
    // Shows text through box, which returns once the operator has answered, or logs it.
    void show(std::string_view text, const std::function<void()>& box)
    {
        if (open_) {
            WriteLog("# " + std::string(text));
            return;
        }
        open_ = true;
        box();
        open_ = false;
    }

private:
    bool open_ = false;
};

// Runs the window's end steps (none, nothing); the text of what ended them, or nothing.
inline std::optional<std::string> runEndSteps(const std::function<void(FormState&)>& formDestroy,
                                              FormState& form)
{
    return errorOf([&] {
        if (formDestroy)
            formDestroy(form);
    });
}

// Tells the run listeners, once the window has ended, that nothing more comes.
inline void shutdownRuns(const FormState& form)
{
    if (form.Runs)
        form.Runs->shutdown(form);
}

}  // namespace konsivo
