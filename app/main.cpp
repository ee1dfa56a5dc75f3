#include "app/form_create.h"
#include "app/program.h"
#include "files/file_names.h"
#include "files/log.h"
#include "history/history_ini.h"
#include "history/history_writer.h"
#include "records/records_ini.h"
#include "records/run_recorder.h"
#include "ui/window_phase.h"

// The entry makes the front end and wires it: the creation handler, the run records as the
// listener of what happens in a run, and the history database fed with every closed record.
int main(int argc, char** argv)
{
    return konsivo::RunProgram(
        [&](const konsivo::StartupValues& values, const konsivo::EndWithoutDisplay& endWithoutDisplay) {
            const konsivo::FileNames& names = konsivo::fileNames();
            konsivo::RunRecorder recorder(names.DataDir + "runs/",
                                          konsivo::ReadRecordsKeep(names.IniFileName));
            // Declared after the recorder so that it is gone first: its end writes what the
            // recorder's last close handed over.
            konsivo::HistoryWriter history(names.DataDir + konsivo::HistoryFileName,
                                           konsivo::ReadHistoryDays(names.IniFileName),
                                           [](const std::string& line) { konsivo::WriteLog(line); });
            recorder.setRecordClosed([&history](const konsivo::RunRecord& record,
                                                const std::string& stem, bool first) {
                history.recordClosed(record, stem, first);
            });
            // A lost display ends the process from inside the window: the history is written first.
            const konsivo::EndWithoutDisplay end = [&history, &endWithoutDisplay] {
                history.waitIdle();
                endWithoutDisplay();
            };
            return konsivo::RunWindowPhase(argc, argv, values, {konsivo::FormCreate, &recorder},
                                           end);
        });
}
