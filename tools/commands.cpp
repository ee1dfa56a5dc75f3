// set, get, list and check: one-shot commands against a running plant or a scenario file.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/scenario.h"
#include "tools/tool.h"
#include "tools/values.h"

namespace konsivo::plant {

namespace {

// The variable called name, its information filled in; complains and gives 0 when there is none.
int32_t lookUp(LibshPlant* plant, const char* name, LibshVarInfo& info)
{
    // Ids start at 1, which leaves 0 free to mean no such variable. A failed info call ends in the
    // same 0, so the caller has one value to test.
    int32_t id = LibshPlantIdent(plant, name);
    if (id == 0 || LibshPlantVarInfo(plant, id, &info) != LIBSH_OK) {
        std::fprintf(stderr,
                     "konsivo-plant: no variable \"%s\" in %s (konsivo-plant list shows them)\n",
                     name, LibshSegmentName());
        return 0;
    }
    return id;
}

// The frame of a command on one variable: exactly words arguments, NAME the first, or the usage;
// the plant attached and the variable looked up; then work(plant, id, info) gives the exit code.
template <typename Work>
int onVariable(int argc, char** argv, int words, const char* usage, Work work)
{
    // argc leaves out the program name and the command word: "set A 5" arrives as 2. The check
    // comes before any use of argv, so argv[0], and argv[1] in commandSet, exist when read.
    if (argc != words) {
        std::fprintf(stderr, "usage: konsivo-plant %s\n", usage);
        return ExitUsage;
    }
    LibshPlant* plant = attachOrComplain();
    if (!plant)
        return ExitFailed;
    LibshVarInfo info{};
    const int32_t id = lookUp(plant, argv[0], info);
    // work runs only with a nonzero id and a filled info. It must return its exit code and leave
    // the plant attached, because the one destroy call below serves both outcomes.
    const int result = id == 0 ? ExitFailed : work(plant, id, info);
    LibshPlantDestroy(plant);
    return result;
}

}  // namespace

int commandSet(int argc, char** argv)
{
    auto write = [argv](LibshPlant* plant, int32_t id, const LibshVarInfo& info) {
        std::vector<unsigned char> value;
        std::string error;
        // The text is parsed against the variable's info before anything is written, so a value
        // that does not parse leaves the plant as it was.
        if (!parseValue(info, argv[1], value, error)) {
            std::fprintf(stderr, "konsivo-plant: %s: %s\n", argv[0], error.c_str());
            return ExitFailed;
        }
        if (int rc = LibshPlantWrite(plant, id, value.data(), value.size()); rc != LIBSH_OK) {
            std::fprintf(stderr, "konsivo-plant: %s: %s\n", argv[0], codeText(rc).c_str());
            return ExitFailed;
        }
        return ExitOk;
    };
    return onVariable(argc, argv, 2, "set NAME VALUE", write);
}

int commandGet(int argc, char** argv)
{
    auto show = [argv](LibshPlant* plant, int32_t id, const LibshVarInfo& info) {
        unsigned char value[LIBSH_MAX_VALUE] = {};
        if (int rc = LibshPlantRead(plant, id, value, nullptr); rc != LIBSH_OK) {
            std::fprintf(stderr, "konsivo-plant: %s: %s\n", argv[0], codeText(rc).c_str());
            return ExitFailed;
        }
        std::printf("%s\n", formatValue(info, value).c_str());
        // The value goes to stdout and this note to stderr, so output captured from get holds the
        // value alone. Being offline does not change the exit code.
        if (info.offline)
            std::fprintf(stderr, "konsivo-plant: %s is offline: the program's reads of it fail\n",
                         argv[0]);
        return ExitOk;
    };
    return onVariable(argc, argv, 1, "get NAME", show);
}

int commandOffline(int argc, char** argv, bool offline)
{
    // The info goes unused, but the lookup in onVariable still turns away an unknown name before
    // this runs.
    auto mark = [offline](LibshPlant* plant, int32_t id, const LibshVarInfo&) {
        return LibshPlantSetOffline(plant, id, offline ? 1 : 0) == LIBSH_OK ? ExitOk : ExitFailed;
    };
    return onVariable(argc, argv, 1, offline ? "offline NAME" : "online NAME", mark);
}

int commandList(int argc, char**)
{
    if (argc != 0) {
        std::fprintf(stderr, "usage: konsivo-plant list\n");
        return ExitUsage;
    }
    LibshPlant* plant = attachOrComplain();
    if (!plant)
        return ExitFailed;
    std::printf("# %s: %d variables, heartbeat %llu\n", LibshSegmentName(), LibshPlantCount(plant),
                static_cast<unsigned long long>(LibshPlantHeartbeatCount(plant)));
    int result = ExitOk;
    // Ids run from 1 to the count inclusive. A variable that cannot be read gets a row with the
    // reason and the loop goes on; the exit code then tells of the gap.
    for (int32_t id = 1; id <= LibshPlantCount(plant); ++id) {
        LibshVarInfo info{};
        unsigned char value[LIBSH_MAX_VALUE] = {};
        int rc = LibshPlantVarInfo(plant, id, &info);
        if (rc == LIBSH_OK)
            rc = LibshPlantRead(plant, id, value, nullptr);
        if (rc != LIBSH_OK) {
            // info starts zeroed, so the name is still empty if the info call filled in nothing.
            std::printf("%-30s ?      %s\n", info.name[0] ? info.name : "?", codeText(rc).c_str());
            result = ExitFailed;
            continue;
        }
        std::string text = formatValue(info, value);
        bool isText = info.type == LIBSH_TYPE_TEXT || info.type == LIBSH_TYPE_BLOCK;
        // An empty text or block is shown as "", which keeps it apart from a missing value.
        std::printf("%-30s %-6s %2u  %s%s\n", info.name, typeName(info.type),
                    unsigned(info.capacity), isText && text.empty() ? "\"\"" : text.c_str(),
                    info.offline ? "  (offline)" : "");
    }
    LibshPlantDestroy(plant);
    return result;
}

bool loadScenario(const char* path, Scenario& scenario)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "konsivo-plant: cannot read the scenario %s\n", path);
        return false;
    }
    std::stringstream text;
    // An empty file makes this insertion set the fail bit of text, but text.str() still gives an
    // empty string, which parseScenario then judges.
    text << in.rdbuf();
    std::string error;
    if (!parseScenario(text.str(), scenario, error)) {
        std::fprintf(stderr, "konsivo-plant: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

int commandCheck(int argc, char** argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: konsivo-plant check FILE\n");
        return ExitUsage;
    }
    Scenario scenario;
    // loadScenario has already printed the reason, so only the exit code is left to choose.
    if (!loadScenario(argv[0], scenario))
        return ExitUsage;
    std::printf("%s: %zu steps\n", argv[0], scenario.steps.size());
    return ExitOk;
}

}  // namespace konsivo::plant
