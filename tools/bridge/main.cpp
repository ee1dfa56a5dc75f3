// konsivo-bridge: the plant's shared-memory segment served from a PLC over Modbus TCP.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/bridge/bridge.h"

namespace {

constexpr const char* Help = R"(usage: konsivo-bridge --config FILE [--segment NAME] [--check]

Serves the ten variables the consistency display reads and writes, as konsivo-plant serve
does, from a PLC over Modbus TCP: polls the PLC (every 50 ms unless the mapping says
otherwise), puts each value into its variable, marks a variable offline while its registers
cannot be read, and writes the mark texts the display writes to the PLC (one written while
the PLC is away goes out when it is back, the latest only). A PLC that cannot be reached is
tried again with a growing wait; every change of the connection or of a variable is one line
on stderr. Runs until SIGINT or SIGTERM, then removes the segment.

  --config FILE   the mapping file: the PLC's address and unit, and where and in which form
                  each variable lies (README, "A plant on Modbus TCP"; an example is
                  konsivo-bridge.example.ini)
  --segment NAME  serve NAME instead of LIBSH_SEGMENT from the environment (default
                  "/konsivo-plant")
  --check         check the mapping file and exit

Exit codes: 0 done (or the mapping is good), 1 the segment cannot be served (a plant already
serves it, the system refused, or it was cut short under the bridge), 2 a wrong command line
or a bad mapping (one line "FILE:LINE: [SECTION] KEY: what is wrong").
)";

}  // namespace

int main(int argc, char** argv)
{
    using namespace konsivo::bridge;
    const char* config = nullptr;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Help, stdout);
            return ExitOk;
        }
        if (a == "--config" && i + 1 < argc) {
            config = argv[++i];
        } else if (a == "--segment" && i + 1 < argc) {
            ::setenv("LIBSH_SEGMENT", argv[++i], 1);
        } else if (a == "--check") {
            check = true;
        } else {
            std::fprintf(stderr,
                         "konsivo-bridge: unknown argument \"%s\" (konsivo-bridge --help)\n",
                         a.c_str());
            return ExitUsage;
        }
    }
    if (!config) {
        std::fputs("konsivo-bridge: --config FILE is needed (konsivo-bridge --help)\n", stderr);
        return ExitUsage;
    }
    Mapping mapping;
    std::string error;
    if (!loadMapping(config, mapping, error)) {
        std::fprintf(stderr, "konsivo-bridge: %s\n", error.c_str());
        return ExitUsage;
    }
    if (check)
        return ExitOk;
    stopOnSignals();
    return serve(mapping);
}
