#include <memory>
#include <string>

#include "app/form_create.h"
#include "app/program.h"
#include "app/run_listeners.h"
#include "app/window_end.h"
#include "files/file_names.h"
#include "files/log.h"
#include "history/history_ini.h"
#include "history/history_writer.h"
#include "platform/paths.h"
#include "publish/run_publishing.h"
#include "records/records_ini.h"
#include "records/run_recorder.h"
#include "ui/gui_warm_up.h"
#include "ui/window_phase.h"

// The entry makes the front end and wires it: the creation handler; the run records (and the
// publisher) as the listeners of what happens in a run; the history database fed with every closed
// record; and, when [Publish] names a broker, the publisher told of every run start and mark, every
// run the history has committed and, once a second, the state shown. The GUI's invisible preparation runs while start-up waits.
int main(int argc, char** argv)
{
    using namespace konsivo;
    return runProgram(
        [&](const StartupValues& values, const EndWithoutDisplay& endWithoutDisplay) {
            const FileNames& names = fileNames();
            const auto log = [](const std::string& line) { WriteLog(line); };
            // Each is made before the one that tells it, so that it is gone after it: the
            // recorder's writer thread tells the history of each record it writes, and the
            // history's thread tells the publisher of each run it has committed, to their ends.
            const std::unique_ptr<RunPublishing> publishing =
                RunPublishing::FromIni(names.IniFileName, std::string(directoryPart(names.ExePath)),
                                       names.DataDir + HistoryFileName, log);
            HistoryWriter history(names.DataDir + HistoryFileName,
                                  readHistoryDays(names.IniFileName), log);
            if (publishing)
                history.setRunStored([&] { publishing->runStored(); });
            RunRecorder recorder(names.DataDir + "runs/", readRecordsKeep(names.IniFileName));
            recorder.setRecordClosed(
                [&](const MeasurementRun& run, bool first) { history.recordClosed(run, first); });
            RunListeners runs(recorder, publishing.get());
            // The window's end has shut the recorder down, which writes the records handed over;
            // then the history is written and the broker told "offline" before the program ends, also
            // when a lost display ends it from inside the window.
            const auto endRuns = [&] {
                history.waitIdle();
                if (publishing)
                    publishing->stop();
            };
            WindowWiring wiring{FormCreate, FormDestroy, &runs, {}};
            if (publishing)
                wiring.everySecond = [&](const FormState& form) { publishing->everySecond(form); };
            const WindowEnd end = runWindowPhase(argc, argv, values, wiring, [&](WindowEnd how) {
                endRuns();
                endWithoutDisplay(how);
            });
            endRuns();
            return end;
        },
        guiWarmUpSteps(argc, argv));
}
