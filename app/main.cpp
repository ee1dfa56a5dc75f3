#include "app/form_create.h"
#include "app/program.h"
#include "files/file_names.h"
#include "records/records_ini.h"
#include "records/run_recorder.h"
#include "ui/window_phase.h"

// The entry makes the front end and wires it: the creation handler, and the run records as the
// listener of what happens in a run.
int main(int argc, char** argv)
{
    return konsivo::RunProgram(
        [&](const konsivo::StartupValues& values, const konsivo::EndWithoutDisplay& endWithoutDisplay) {
            const konsivo::FileNames& names = konsivo::fileNames();
            konsivo::RunRecorder recorder(names.DataDir + "runs/",
                                          konsivo::ReadRecordsKeep(names.IniFileName));
            return konsivo::RunWindowPhase(argc, argv, values, {konsivo::FormCreate, &recorder},
                                           endWithoutDisplay);
        });
}
