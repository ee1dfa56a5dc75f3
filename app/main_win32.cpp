#include <windows.h>

#include <memory>
#include <string>

#include "app/form_create.h"
#include "app/program.h"
#include "app/window_end.h"
#include "files/file_names.h"
#include "files/log.h"
#include "history/history_ini.h"
#include "history/history_writer.h"
#include "platform/paths.h"
#include "records/records_ini.h"
#include "records/run_recorder.h"
#include "run/run_events.h"
#include "ui_win32/window_phase.h"

namespace {

using namespace konsivo;

// What happens in a run goes to the run records (the Windows edition has no publisher yet).
class RecordListener final : public RunEvents {
public:
    explicit RecordListener(RunRecorder& recorder)
        : recorder_(recorder)
    {}
    void runStarted(const FormState& form, const MeasurementRun& run) override
    {
        recorder_.runStarted(form, run);
    }
    void curvePoint(const FormState& form, const RunPoint& point) override
    {
        recorder_.curvePoint(form, point);
    }
    void markTaken(const FormState& form, RunMarkKind kind, const RunMark& mark) override
    {
        recorder_.markTaken(form, kind, mark);
    }
    void rightEdgeReached(const FormState& form) override { recorder_.rightEdgeReached(form); }
    void shutdown(const FormState& form) override { recorder_.shutdown(form); }

private:
    RunRecorder& recorder_;
};

}  // namespace

// The Windows entry, a GUI-subsystem program (no console window): the native front end wired
// as on Linux, with the creation handler, the run records as the listener of what happens in a
// run and the history database fed with every closed record.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return runProgram([&](const StartupValues& values, const EndWithoutDisplay& endFromInside) {
        const FileNames& names = fileNames();
        const auto log = [](const std::string& line) { WriteLog(line); };
        // The history is made before the recorder so that it is gone after it: the recorder's
        // writer thread tells it of each record it writes, to its end.
        HistoryWriter history(names.DataDir + HistoryFileName, readHistoryDays(names.IniFileName),
                              log);
        RunRecorder recorder(names.DataDir + "runs" + pathSeparator(),
                             readRecordsKeep(names.IniFileName));
        recorder.setRecordClosed(
            [&](const MeasurementRun& run, bool first) { history.recordClosed(run, first); });
        RecordListener runs(recorder);
        WindowWiring wiring{FormCreate, FormDestroy, &runs, {}};
        const WindowEnd end = runWindowPhase(values, wiring, [&](WindowEnd how) {
            history.waitIdle();
            endFromInside(how);
        });
        history.waitIdle();
        return end;
    });
}
