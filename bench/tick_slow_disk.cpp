// The tick's worst case on a slow disk: the polling tick paced at its real 50 ms against a plant
// in this process, with the run records and the history database wired as the program wires
// them, while run after run starts, takes its three marks and closes its record. Every fsync and
// fdatasync of the process (the records' and SQLite's alike) first waits the given delay, as on a
// disk that takes that long to flush; this file's two functions stand in for the C library's.
//
//   konsivo_tick_slow_disk [RUNS [FSYNC_DELAY_MS [bare]]]     (30 runs of 5 s, 100 ms a sync)
//
// "bare" runs the same ticks without records and history: what the machine's own noise gives.
// The plant's segment is the one LIBSH_SEGMENT names, when set; else one of the process's own.
//
// Prints the ticks' p50, p99 and max, and those of the ticks that closed a record (the run
// starts after the first); each tick's time is Timer1Timer's alone.

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/file_names.h"
#include "files/log.h"
#include "form/form_state.h"
#include "history/history_ini.h"
#include "history/history_writer.h"
#include "libsh/libsh_plant.h"
#include "link/plant_link.h"
#include "link/plant_variables.h"
#include "measure/polling_tick.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "records/run_recorder.h"

namespace {

std::atomic<int> syncDelayMs{0};
std::atomic<int> syncsDelayed{0};

void waitForTheDisk()
{
    if (const int ms = syncDelayMs.load(); ms > 0) {
        ++syncsDelayed;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

}  // namespace

extern "C" int fsync(int fd)
{
    waitForTheDisk();
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    waitForTheDisk();
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace {

using namespace konsivo;
using Clock = std::chrono::steady_clock;

constexpr int TicksPerSecond = 1000 / Timer1IntervalMs;

struct Figures {
    double p50 = 0, p99 = 0, max = 0;
};

Figures figuresOf(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::size_t(q * double(ms.size() - 1))]; };
    return {at(0.50), at(0.99), ms.back()};
}

void writeByte(LibshPlant* plant, Var v, std::uint8_t value)
{
    LibshPlantWriteByName(plant, varName(v), &value, 1);
}

void writeDouble(LibshPlant* plant, Var v, double value)
{
    LibshPlantWriteByName(plant, varName(v), &value, sizeof value);
}

void writeText(LibshPlant* plant, Var v, const std::string& text)
{
    LibshPlantWriteByName(plant, varName(v), text.c_str(), text.size() + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    const int delay = argc > 2 ? std::atoi(argv[2]) : 100;
    const bool bare = argc > 3 && std::string(argv[3]) == "bare";

    const std::string dir =
        (std::filesystem::temp_directory_path() / ("konsivo-slow-disk-" + std::to_string(getpid())))
            .string() +
        "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "data");
    fileNames().LogFileName = dir + "data/konsivo.log";
    createLogFile();

    // A segment name given in LIBSH_SEGMENT is kept (one run beside another, or beside a plant
    // on the default name); else one of this process's own.
    const char* given = std::getenv("LIBSH_SEGMENT");
    const std::string segment =
        given && *given ? std::string(given) : "/konsivo-slow-disk-" + std::to_string(getpid());
    setenv("LIBSH_SEGMENT", segment.c_str(), 1);
    LibshPlant* plant = nullptr;
    if (LibshPlantCreate(segment.c_str(), PlantSpecs.data(), VarCount, &plant) != LIBSH_OK) {
        std::fprintf(stderr, "cannot create the plant segment %s (is one of that name in use?)\n",
                     segment.c_str());
        return 1;
    }
    linkResetForTesting();
    if (linkOpen(dir + "konsivo.bin") != 1) {
        std::fprintf(stderr, "cannot attach to the plant segment\n");
        LibshPlantDestroy(plant);
        return 1;
    }
    for (const PlantVariable& p : PlantVariables) {
        linkIdentify(p.var);
        if (p.batch)
            linkAllocateBuffer(p.var);
    }
    std::uint32_t now = 5'000'000;
    setTickSourceForTesting([&now] { return now; });
    setBeepHandler([](int, int) {});
    writeText(plant, Var::G_Mixer1_Order_Code, "A-1234");
    writeText(plant, Var::G_Mixer1_Recipe_Code, "C25/30");
    writeByte(plant, Var::GI_Mixer1_on, 1);

    std::vector<double> all, closes;
    {
        // As the entry wires them: the history outlives the recorder.
        HistoryWriter history(dir + "data/" + HistoryFileName, 400,
                              [](const std::string& line) { WriteLog(line); });
        RunRecorder recorder(dir + "data/runs/", 1000);
        recorder.setRecordClosed([&history](const MeasurementRun& run, bool first) {
            history.recordClosed(run, first);
        });
        FormState form;
        form.Runs = bare ? nullptr : &recorder;
        form.LevelValues = {0, 60, 85, 90, 95, 99};
        form.trackBar(6).setPosition(1);  // T1 at 1 s
        form.trackBar(7).setPosition(3);  // T3 at 3 s
        syncDelayMs = delay;

        // Each run: its class for 4 s, the end signal, 1 s without a class.
        struct Phase {
            int ticks;
            std::uint8_t degree;
        };
        const Phase run[] = {{4 * TicksPerSecond, 2}, {1, 128}, {TicksPerSecond - 1, 0}};
        double consistency = 10;
        auto next = Clock::now();
        for (int r = 0; r < runs; ++r) {
            for (const Phase& phase : run) {
                writeByte(plant, Var::W_Consistency_Degree, phase.degree);
                for (int i = 0; i < phase.ticks; ++i) {
                    consistency = consistency >= 95 ? 10 : consistency + 1;
                    writeDouble(plant, Var::G_Mixer1_Consistency_Display, consistency);
                    std::this_thread::sleep_until(next);
                    next += std::chrono::milliseconds(Timer1IntervalMs);
                    now += Timer1IntervalMs;
                    const auto start = Clock::now();
                    Timer1Timer(form);
                    const double ms =
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    all.push_back(ms);
                    if (r > 0 && phase.degree == 2 && i == 0)
                        closes.push_back(ms);
                }
            }
        }
        const auto end = Clock::now();
        recorder.shutdown(form);
        history.waitIdle();
        std::printf("shutdown wrote the rest in %.0f ms\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - end).count());
    }
    syncDelayMs = 0;

    const Figures a = figuresOf(all);
    const Figures c = figuresOf(closes);
    std::printf("fsync delay %d ms, %d runs, %d syncs delayed\n", delay, runs, syncsDelayed.load());
    std::printf("all ticks (%zu):   p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", all.size(), a.p50,
                a.p99, a.max);
    std::printf("close ticks (%zu): p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", closes.size(), c.p50,
                c.p99, c.max);
    std::size_t records = 0;
    std::error_code none;
    for (const auto& e : std::filesystem::directory_iterator(dir + "data/runs/", none))
        records += e.path().extension() == ".csv" ? 1 : 0;
    std::printf("records on disk: %zu\n", records);

    setTickSourceForTesting({});
    setBeepHandler({});
    linkClose();
    linkResetForTesting();
    LibshPlantDestroy(plant);
    std::filesystem::remove_all(dir);
    return 0;
}
