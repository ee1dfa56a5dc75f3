#pragma once
// What happens in a measurement run, told to whoever keeps runs (the run records today; a history
// or a publisher would listen the same way). The measurement run calls these on the thread that
// runs the ticks; measure/ knows nothing of who listens, and the program's entry wires them.

#include <cstddef>
#include <string>

#include "form/form_state.h"
#include "run/run.h"

namespace konsivo {

class RunEvents {
public:
    // Before the graph is cleared for the new run.
    virtual void runStarted(const FormState& form) = 0;
    // After the point is drawn.
    virtual void curvePoint(const FormState& form) = 0;
    // After the mark is labelled; text as written to the plant.
    virtual void markTaken(const FormState& form, RunMarkKind mark, const std::string& text) = 0;
    // After the point that took the curve past the right edge.
    virtual void rightEdgeReached(const FormState& form) = 0;
    // The window ends: nothing more comes.
    virtual void shutdown(const FormState& form) = 0;

protected:
    ~RunEvents() = default;
};

}  // namespace konsivo
