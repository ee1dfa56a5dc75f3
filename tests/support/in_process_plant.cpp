#include "support/in_process_plant.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "files/file_names.h"
#include "files/log.h"
#include "measure/polling_tick.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "support/segment_name.h"
#include "support/test_system.h"

namespace konsivo::test {

std::vector<LibshVarSpec> usualPlantTable() { return {PlantSpecs.begin(), PlantSpecs.end()}; }

InProcessPlant::InProcessPlant(const std::vector<LibshVarSpec>& table)
{
    const std::string segment = uniqueSegment();
    setEnv("LIBSH_SEGMENT", segment);
    if (LibshPlantCreate(segment.c_str(), table.data(), static_cast<std::int32_t>(table.size()),
                         &plant_) != LIBSH_OK)
        throw std::runtime_error("cannot create the plant segment " + segment);

    LogFailCount = 0;
    fileNames().LogFileName = dir_.file("konsivo.log");
    createLogFile();

    // As start-up leaves the link: open, the ten identifiers, each batch buffer right after its
    // variable's.
    linkResetForTesting();
    provideLibshIn(dir_.path());
    openResult_ = linkOpen(dir_.file("konsivo.bin"));
    if (openResult_ < 1) {
        LibshPlantDestroy(plant_);
        throw std::runtime_error("MemShOpen failed");
    }
    for (const PlantVariable& p : PlantVariables) {
        idents_.push_back(linkIdentify(p.var));
        if (p.batch)
            linkAllocateBuffer(p.var);
    }

    setTickSourceForTesting([this] { return now; });
    setBeepHandler([this](int frequency, int ms) {
        ++beeps;
        lastBeepFrequency = frequency;
        lastBeepMs = ms;
    });
}

InProcessPlant::~InProcessPlant()
{
    setTickSourceForTesting({});
    setBeepHandler({});
    linkClose();
    linkResetForTesting();
    LibshPlantDestroy(plant_);
}

bool InProcessPlant::write(Var v, const void* value, std::size_t size)
{
    return LibshPlantWriteByName(plant_, varName(v), value, size) == LIBSH_OK;
}

std::string InProcessPlant::raw(Var v)
{
    char buffer[LIBSH_MAX_VALUE] = {};
    if (LibshPlantReadByName(plant_, varName(v), buffer, nullptr) != LIBSH_OK)
        return {};
    return std::string(buffer, sizeof buffer);
}

std::string InProcessPlant::text(Var v)
{
    const std::string bytes = raw(v);
    // Without a zero byte find gives npos, and substr then returns all the bytes.
    return bytes.substr(0, bytes.find('\0'));
}

bool InProcessPlant::setOffline(Var v, bool offline)
{
    return LibshPlantSetOffline(plant_, LibshPlantIdent(plant_, varName(v)), offline ? 1 : 0) ==
        LIBSH_OK;
}

void InProcessPlant::tick(int n)
{
    for (int i = 0; i < n; ++i) {
        now += Timer1IntervalMs;
        Timer1Timer(form);
    }
}

std::vector<std::string> InProcessPlant::logLines() const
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

int InProcessPlant::failedReadLines(const std::string& name, int code) const
{
    // Matched at the end of the line, so the lost-line count and the time stamp before it do not
    // matter. The size check keeps the subtraction below from wrapping on shorter lines.
    const std::string tail = " - # Error MemShReadVar (" + std::to_string(code) + ") " + name;
    int n = 0;
    for (const std::string& line : logLines())
        n += line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    return n;
}

}  // namespace konsivo::test
