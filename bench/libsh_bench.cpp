// MemShReadVar of the consistency double while a second process, the plant, writes it: at a
// plant's pace (every millisecond) and as fast as it can (the reader then retries around writes).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "libsh/libsh.h"
#include "libsh/libsh_plant.h"
#include "link/plant_variables.h"

namespace {

using konsivo::Var;

constexpr const char* ConsistencyName = konsivo::varName(Var::G_Mixer1_Consistency_Display);

// A forked plant writing the double every `pause` (none: back to back) until it is killed.
class WritingPlant {
public:
    explicit WritingPlant(std::chrono::microseconds pause)
    {
        // The process id keeps parallel runs apart. The name is set before the fork, so the child
        // inherits it and both processes see the same one.
        segment_ = "/konsivo-bench-" + std::to_string(::getpid());
        ::setenv("LIBSH_SEGMENT", segment_.c_str(), 1);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            LibshPlant* plant = nullptr;
            if (LibshPlantCreate(nullptr, konsivo::PlantSpecs.data(), konsivo::VarCount, &plant) !=
                LIBSH_OK)
                ::_exit(1);
            const std::int32_t id = LibshPlantIdent(plant, ConsistencyName);
            char c = 'r';
            // This byte goes out only after the plant is created, so the parent's read holds it
            // back from opening the segment too early.
            if (::write(ready[1], &c, 1) != 1)
                ::_exit(1);
            // The child never leaves this loop by itself and so never reaches the parent's code
            // below; SIGKILL from the destructor ends it.
            for (double v = 0;; v += 0.5) {
                LibshPlantWrite(plant, id, &v, sizeof v);
                if (pause.count() > 0)
                    std::this_thread::sleep_for(pause);
            }
        }
        char c = 0;
        ok_ = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~WritingPlant()
    {
        MemShClose();
        // pid_ stays -1 when the pipe or the fork failed, and kill(-1) would signal every process
        // this user may signal. The wait reaps the child before the segment's name is removed.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::shm_unlink(segment_.c_str());
    }
    bool ok() const { return ok_; }

private:
    std::string segment_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

void readDouble(benchmark::State& state, std::chrono::microseconds pause)
{
    WritingPlant plant(pause);
    // The plant must be ready before the open. As a local it also outlives the loop, and its
    // destructor closes the link on the early return too.
    if (!plant.ok() || MemShOpen(nullptr) != 1) {
        state.SkipWithError("no plant");
        return;
    }
    std::int32_t id = MemShGetIdentVarName(ConsistencyName);
    // MemShReadVar is given no length, so the buffer has room for the largest value.
    unsigned char buffer[LIBSH_MAX_VALUE] = {};
    std::int64_t failed = 0;
    for (auto _ : state) {
        // Each comparison adds 1 for a read that did not return LIBSH_OK, so 3 such reads report
        // failed as 3.
        failed += MemShReadVar(id, buffer) != LIBSH_OK;
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["failed"] = double(failed);
}

void BM_MemShReadVar_DoubleWrittenEveryMs(benchmark::State& state)
{
    readDouble(state, std::chrono::microseconds(1000));
}
void BM_MemShReadVar_DoubleWrittenBackToBack(benchmark::State& state)
{
    // With a zero count the plant skips its sleep, so its writes follow one another without a
    // pause.
    readDouble(state, std::chrono::microseconds(0));
}

}  // namespace

BENCHMARK(BM_MemShReadVar_DoubleWrittenEveryMs);
BENCHMARK(BM_MemShReadVar_DoubleWrittenBackToBack);
