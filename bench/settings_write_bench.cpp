// The settings handlers' writes: a release on an up-down (R1..R8 into the settings file) and the
// Level button's save (seven keys into the main INI file), each as the one rewrite the handlers
// make and, for comparison, as the key-by-key writes they made before. Every rewrite waits for a
// fsync, which on the SD cards and old disks of plant PCs takes tens of milliseconds, so the
// figures are wall time, and the fsyncs that reached the folder are counted per handler.
//
// The files must lie on a real disk, not on a tmpfs (where a fsync costs nothing): they go into a
// fresh folder under KONSIVO_BENCH_DIR, or under the current directory when it is not set.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "files/file_names.h"
#include "files/main_ini.h"
#include "form/form_state.h"
#include "platform/ini.h"
#include "settings/correction.h"
#include "settings/levels.h"
#include "support/fsync_count.h"
#include "support/temp_dir.h"

namespace {

using namespace konsivo;
using konsivo::test::FsyncCount;
using konsivo::test::TempDir;
using konsivo::test::writeFile;

// A fresh folder on the disk the figures are for.
TempDir benchFolder()
{
    const char* base = std::getenv("KONSIVO_BENCH_DIR");
    return TempDir(std::filesystem::absolute(base != nullptr && *base != '\0' ? base : "."),
                   "konsivo-bench-settings-");
}

// A settings file as an integrator leaves it: a comment, the names and the factors.
const char* const SettingsFile =
    "; correction factors of mixer 1\r\n[Consist]\r\nV1=Sand 0/4\r\nV2=Gravel 4/8\r\n"
    "V3=Gravel 8/16\r\nV4=Cement\r\nV5=Water\r\nV6=Additive\r\nV7=Fly ash\r\nV8=Colour\r\n"
    "R1=0.35\r\nR2=0.5\r\nR3=0.12\r\nR4=1\r\nR5=0.07\r\nR6=0\r\nR7=0.9\r\nR8=0.44\r\n";

const char* const MainIniFile =
    "[General]\r\nStatusFilePath=status.sta\r\nSettingsPath=settings.ini\r\n[S_Consistency]\r\n"
    "S1=30\r\nS2=40\r\nS3=50\r\nS4=60\r\nS5=70\r\nTimeControl1=20\r\nTimeControl2=45\r\n"
    "CountFile=12\r\n[Position]\r\nLeft=100\r\nTop=100\r\n";

void reportFsyncs(benchmark::State& state, const FsyncCount& fsyncs)
{
    state.counters["fsyncs_per_handler"] = benchmark::Counter(
        static_cast<double>(fsyncs.count()) / static_cast<double>(state.iterations()));
}

// Wall time, as the window waits for the disk. KONSIVO_BENCH_ITERATIONS fixes the iterations of
// one single run, so that a count taken from outside (strace) can be divided by them.
void settingsRun(benchmark::internal::Benchmark* b)
{
    b->UseRealTime()->Unit(benchmark::kMillisecond);
    if (const char* n = std::getenv("KONSIVO_BENCH_ITERATIONS"); n != nullptr && *n != '\0')
        b->Iterations(std::atoll(n));
}

// A left click on row 3's arrows, alternately right and left, so each release changes R3.
void stepRowThree(FormState& form, int& n)
{
    UpDownChanging(form, 3);
    upDownStep(form, 3, n++ % 2 == 0 ? +1 : -1);
}

// The correction rows as the window loads them, from a settings file written into folder.
void loadRowsFromFolder(FormState& form, const TempDir& folder)
{
    fileNames().SettingsFileName = folder.file("settings.ini");
    writeFile(fileNames().SettingsFileName, SettingsFile);
    buildCorrectionRows(form);
    loadCorrectionRows(form);
}

void BM_UpDownRelease(benchmark::State& state)
{
    TempDir folder = benchFolder();
    FormState form;
    loadRowsFromFolder(form, folder);
    int n = 0;
    FsyncCount fsyncs(folder.path());
    for (auto _ : state) {
        stepRowThree(form, n);
        UpDownMouseUp(form, 3);
    }
    reportFsyncs(state, fsyncs);
}
BENCHMARK(BM_UpDownRelease)->Apply(settingsRun);

// The same release with its eight keys written one by one, as the handler did before.
void BM_UpDownReleaseKeyByKey(benchmark::State& state)
{
    TempDir folder = benchFolder();
    FormState form;
    loadRowsFromFolder(form, folder);
    const std::string path = fileNames().SettingsFileName;
    int n = 0;
    FsyncCount fsyncs(folder.path());
    for (auto _ : state) {
        stepRowThree(form, n);
        UpDownChanging(form, 3);  // shows the position, as the release does first
        for (int j = 1; j <= CorrectionRowCount; ++j)
            iniWriteString(path, "Consist", "R" + std::to_string(j),
                           form.Rows[j - 1].valueText.get());
    }
    reportFsyncs(state, fsyncs);
}
BENCHMARK(BM_UpDownReleaseKeyByKey)->Apply(settingsRun);

void BM_LevelSave(benchmark::State& state)
{
    TempDir folder = benchFolder();
    fileNames().IniFileName = folder.file("konsivo.ini");
    writeFile(fileNames().IniFileName, MainIniFile);
    FormState form;
    form.LevelValues = {0, 30, 40, 50, 60, 70};
    form.TimeControl1 = 20;
    form.TimeControl2 = 45;
    trackBarsStartPositions(form);
    FsyncCount fsyncs(folder.path());
    for (auto _ : state) {
        LevelClick(form);  // opens the panel: no write
        LevelClick(form);  // saves
    }
    reportFsyncs(state, fsyncs);
}
BENCHMARK(BM_LevelSave)->Apply(settingsRun);

void BM_LevelSaveKeyByKey(benchmark::State& state)
{
    TempDir folder = benchFolder();
    const std::string path = folder.file("konsivo.ini");
    writeFile(path, MainIniFile);
    FormState form;
    form.LevelValues = {0, 30, 40, 50, 60, 70};
    trackBarsStartPositions(form);
    FsyncCount fsyncs(folder.path());
    for (auto _ : state) {
        for (int tag = 1; tag <= LevelBarCount; ++tag)
            iniWriteInteger(path, main_ini::S_Consistency, main_ini::LevelKeys[tag],
                            form.trackBar(tag).max - form.trackBar(tag).position);
        iniWriteInteger(path, main_ini::S_Consistency, main_ini::TimeControl1,
                        form.trackBar(TimeBar1).position);
        iniWriteInteger(path, main_ini::S_Consistency, main_ini::TimeControl2,
                        form.trackBar(TimeBar2).position);
    }
    reportFsyncs(state, fsyncs);
}
BENCHMARK(BM_LevelSaveKeyByKey)->Apply(settingsRun);

}  // namespace
