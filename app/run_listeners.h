#pragma once
// What happens in a run goes to the run records and then to the publisher, which takes each mark
// from the record being kept (its value and seconds as the record holds them).

#include <string>

#include "measure/run_events.h"
#include "publish/run_publishing.h"
#include "records/run_recorder.h"

namespace konsivo {

class RunListeners final : public RunEvents {
public:
    // publishing may be null: no broker.
    RunListeners(RunRecorder& recorder, RunPublishing* publishing)
        : recorder_(recorder),
          publishing_(publishing)
    {}

    void runStarted(const FormState& form) override { recorder_.runStarted(form); }
    void curvePoint(const FormState& form) override { recorder_.curvePoint(form); }
    void markTaken(const FormState& form, RunMarkKind mark, const std::string& text) override
    {
        recorder_.markTaken(form, mark, text);
        if (publishing_)
            publishing_->marksTaken(recorder_.current());
    }
    void rightEdgeReached(const FormState& form) override { recorder_.rightEdgeReached(form); }
    void shutdown(const FormState& form) override { recorder_.shutdown(form); }

private:
    RunRecorder& recorder_;
    RunPublishing* publishing_;
};

}  // namespace konsivo
