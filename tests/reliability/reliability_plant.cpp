/*
 * Runs the program's measuring code inside the test process against a plant segment created for
 * the test. The constructor creates the segment and a scratch directory, then points the link,
 * log, clock and beep handler at them. Values go in through `write`, `tick` lets the program act
 * on them, and `raw`, `text` and `failedReadLines` read back what it left. Link, log and handlers
 * are process-wide, so one plant must be destroyed before the next is built.
 */
#include "reliability_plant.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "files/file_names.h"
#include "files/log.h"
#include "measure/polling_tick.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "tools/plant_variables.h"

namespace konsivo::reliability {

namespace {

// Together with the process id this gives each plant its own segment and directory: the first two
// in process 4242 get the tags 4242-0 and 4242-1.
std::atomic<int> counter{0};

}  // namespace

std::vector<LibshVarSpec> usualPlantTable()
{
    // Returns a copy, so a test can retype or erase entries without changing `PlantVariables` for
    // the tests after it.
    return {std::begin(PlantVariables), std::end(PlantVariables)};
}

ReliabilityPlant::ReliabilityPlant(const std::vector<LibshVarSpec>& table)
{
    const int n = counter++;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(n);
    const std::string segment = "/konsivo-test-rel-" + tag;
    setenv("LIBSH_SEGMENT", segment.c_str(), 1);
    if (LibshPlantCreate(segment.c_str(), table.data(), static_cast<std::int32_t>(table.size()),
                         &plant_) != LIBSH_OK)
        throw std::runtime_error("cannot create the plant segment " + segment);

    dir_ = (std::filesystem::temp_directory_path() / ("konsivo-reliability-" + tag)).string();
    // A directory left by an earlier process with the same id would bring its old log along.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    LogFailCount = 0;
    fileNames().LogFileName = dir_ + "/konsivo.log";
    CreateLogFile();

    // As start-up leaves the link: open, ten identifiers (0 for a name the plant lacks), the batch
    // buffers.
    linkResetForTesting();
    if (linkOpen(dir_ + "/konsivo.bin") < 1)
        throw std::runtime_error("MemShOpen failed");
    for (int i = 0; i < VarCount; ++i)
        linkIdentify(static_cast<Var>(i));
    for (Var v : {Var::G_Mixer1_Recipe_Code, Var::G_Mixer1_Order_Code, Var::G_Mixer1_Batch_State,
                  Var::G_Mixer1_Batch_Volume})
        linkAllocateBuffer(v);

    setTickSourceForTesting([this] { return now; });
    setBeepHandler([this](int, int) { ++beeps; });
}

ReliabilityPlant::~ReliabilityPlant()
{
    // Both handlers captured `this`, so they go first. The link is then closed while the segment
    // still exists.
    setTickSourceForTesting({});
    setBeepHandler({});
    linkClose();
    linkResetForTesting();
    LibshPlantDestroy(plant_);
    // With an error code a failed removal does not throw, which inside a destructor would end the
    // process.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

bool ReliabilityPlant::write(Var v, const void* value, std::size_t size)
{
    return LibshPlantWriteByName(plant_, varName(v), value, size) == LIBSH_OK;
}

std::string ReliabilityPlant::raw(Var v)
{
    // Zeroed first, so bytes the plant does not fill read as zeros. A value comes back at full
    // buffer length, a failed read as an empty string.
    char buffer[LIBSH_MAX_VALUE] = {};
    if (LibshPlantReadByName(plant_, varName(v), buffer, nullptr) != LIBSH_OK)
        return {};
    return std::string(buffer, sizeof buffer);
}

std::string ReliabilityPlant::text(Var v)
{
    const std::string bytes = raw(v);
    // Without a zero byte `find` gives npos and the whole block is returned.
    return bytes.substr(0, bytes.find('\0'));
}

bool ReliabilityPlant::setOffline(Var v, bool offline)
{
    return LibshPlantSetOffline(plant_, LibshPlantIdent(plant_, varName(v)), offline ? 1 : 0) ==
           LIBSH_OK;
}

void ReliabilityPlant::tick(int n)
{
    for (int i = 0; i < n; ++i) {
        // The clock moves before the call, so the first tick already sees one interval gone by; 70
        // ticks of 50 ms make 3.5 s.
        now += Timer1IntervalMs;
        Timer1Timer(form);
    }
}

std::vector<std::string> ReliabilityPlant::logLines() const
{
    std::ifstream in(fileNames().LogFileName, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

int ReliabilityPlant::failedReadLines(Var v, int code) const
{
    const std::string tail =
        " - # Error MemShReadVar (" + std::to_string(code) + ") " + varName(v);
    int n = 0;
    // Compares line ends only, so whatever precedes the message does not matter. The length test
    // comes first because a shorter line would make the subtraction wrap around.
    for (const std::string& line : logLines())
        n += line.size() >= tail.size() &&
             line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    return n;
}

}  // namespace konsivo::reliability
