#pragma once
// What both editions' entries set up around the window, the same way: the run records and, when
// [Publish] names a broker, the publisher as the listeners of what happens in a run; the history
// database fed with every closed record; the publisher told of every run the history has
// committed and, once a second, of the state shown. Header only: the entries link the folders.

#include <memory>
#include <string>

#include "app/form_create.h"
#include "app/run_listeners.h"
#include "app/window_end.h"
#include "files/file_names.h"
#include "history/history_ini.h"
#include "history/history_writer.h"
#include "platform/paths.h"
#include "publish/run_publishing.h"
#include "records/records_ini.h"
#include "records/run_recorder.h"
#include "window/window_wiring.h"

namespace konsivo {

class RunServices {
public:
    using Log = RunPublishing::Log;

    // Each is made before the one that tells it, so that it is gone after it: the recorder's
    // writer thread tells the history of each record it writes, and the history's thread tells
    // the publisher of each run it has committed, to their ends.
    RunServices(const FileNames& names, const Log& log)
        : publishing_(RunPublishing::FromIni(names.IniFileName,
                                             std::string(directoryPart(names.ExePath)),
                                             names.DataDir + HistoryFileName, log)),
          history_(names.DataDir + HistoryFileName, readHistoryDays(names.IniFileName), log),
          recorder_(names.DataDir + "runs" + pathSeparator(), readRecordsKeep(names.IniFileName)),
          runs_(recorder_, publishing_.get())
    {
        history_.setRecordsDirectory(names.DataDir + "runs" + pathSeparator());
        if (publishing_)
            history_.setRunStored([this] { publishing_->runStored(); });
        recorder_.setRecordClosed(
            [this](const MeasurementRun& run, bool first) { history_.recordClosed(run, first); });
    }
    RunServices(const RunServices&) = delete;
    RunServices& operator=(const RunServices&) = delete;

    // The creation handler's, the listeners' and the once-a-second wiring for the window.
    WindowWiring wiring()
    {
        WindowWiring wiring{FormCreate, FormDestroy, &runs_, {}};
        if (publishing_)
            wiring.everySecond = [this](const FormState& form) { publishing_->everySecond(form); };
        return wiring;
    }

    // After the window's end has shut the recorder down, which writes the records handed over:
    // the history is written and the broker told "offline" before the program ends, also when
    // the program ends from inside the window. Twice is harmless.
    void end()
    {
        history_.waitIdle();
        if (publishing_)
            publishing_->stop();
    }

private:
    const std::unique_ptr<RunPublishing> publishing_;
    HistoryWriter history_;
    RunRecorder recorder_;
    RunListeners runs_;
};

}  // namespace konsivo
