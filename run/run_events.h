#pragma once
// What happens in a measurement run, told to whoever keeps runs. The measurement run (measure/)
// calls these on the thread that runs the ticks, and each event carries what it means: a start
// the run as it starts, a point the point, a mark the mark. measure/ knows nothing of who listens;
// the program's entry wires the listeners (app/run_listeners.h).

#include "form/form_state.h"
#include "run/run.h"

namespace konsivo {

class RunEvents {
public:
    // Before the graph is cleared for the new run. run holds what the start read and set: its
    // start, class, level, time controls and correction rows, and the batch blocks as this start
    // read them; no points, no marks, no id, no record stem.
    virtual void runStarted(const FormState& form, const MeasurementRun& run) = 0;
    // After the point is drawn.
    virtual void curvePoint(const FormState& form, const RunPoint& point) = 0;
    // After the mark is labelled and written to the plant; mark.text is the text the plant got,
    // in UTF-8.
    virtual void markTaken(const FormState& form, RunMarkKind kind, const RunMark& mark) = 0;
    // After the point that took the curve past the right edge.
    virtual void rightEdgeReached(const FormState& form) = 0;
    // The window ends: nothing more comes.
    virtual void shutdown(const FormState& form) = 0;

protected:
    ~RunEvents() = default;
};

}  // namespace konsivo
