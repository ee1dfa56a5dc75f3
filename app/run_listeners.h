#pragma once
// What happens in a run goes to the run records and, when there is a broker, to the publisher:
// the run's start (whose time is the id its marks carry) and each mark, as the events carry them.

#include "publish/run_publishing.h"
#include "records/run_recorder.h"
#include "run/run_events.h"

namespace konsivo {

class RunListeners final : public RunEvents {
public:
    // publishing may be null: no broker.
    RunListeners(RunRecorder& recorder, RunPublishing* publishing)
        : recorder_(recorder),
          publishing_(publishing)
    {}

    void runStarted(const FormState& form, const MeasurementRun& run) override
    {
        recorder_.runStarted(form, run);
        if (publishing_)
            publishing_->runStarted(run);
    }
    void curvePoint(const FormState& form, const RunPoint& point) override
    {
        recorder_.curvePoint(form, point);
    }
    void markTaken(const FormState& form, RunMarkKind kind, const RunMark& mark) override
    {
        recorder_.markTaken(form, kind, mark);
        if (publishing_)
            publishing_->markTaken(kind, mark);
    }
    void rightEdgeReached(const FormState& form) override { recorder_.rightEdgeReached(form); }
    void shutdown(const FormState& form) override { recorder_.shutdown(form); }

private:
    RunRecorder& recorder_;
    RunPublishing* publishing_;
};

}  // namespace konsivo
