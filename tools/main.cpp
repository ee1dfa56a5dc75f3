// konsivo-plant: the plant simulator and variable tool for the consistency display.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/tool.h"

namespace {

// The raw string ends at the first closing parenthesis followed directly by a double quote, so
// that pair must not appear in the text; plain quotes may.
constexpr const char* Help = R"(usage: konsivo-plant [--segment NAME] COMMAND [ARGUMENTS]

The plant side of the shared-memory variable link: serves the ten variables the consistency
display reads and writes, plays scenarios, and sets, gets and lists values of a running plant.

Commands:
  serve [--scenario FILE] [--exit-at-end] [--speed F] [--verbose]
        Create the segment with the ten variables (all zero) and serve it until SIGINT or
        SIGTERM, then remove it. Every text the program writes to W_Consistency_T1..T3 is
        printed as "SECONDS NAME TEXT" (seconds since the start, "" for an empty text).
        Should another process cut the segment short (truncate it), serve says so on
        stderr within a tenth of a second, removes it and exits 1: start it again to
        serve afresh; a running program attaches to the new segment by itself.
        --scenario FILE  play FILE (format: tools/SCENARIOS.md); refused with its line
                         number when it has an error
        --exit-at-end    stop serving when the scenario is over
        --speed F        play the scenario F times faster (times printed in scenario seconds)
        --verbose        tell each scenario step on stderr as it is played
  set NAME VALUE  Set a variable of the running plant: a number for bytes (0..255) and
                  doubles, a UTF-8 text for texts and blocks (converted to Windows-1252)
  get NAME        Print a variable's value (texts in UTF-8)
  list            Print every variable with its type, capacity and value
  offline NAME    Make the program's reads of NAME fail (code 7) until "online NAME"
  online NAME
  watch [--interval MS]
                  Print each change of any variable with its time until SIGINT or SIGTERM,
                  following the plant across restarts
  check FILE      Check a scenario file without serving it

The segment is LIBSH_SEGMENT from the environment (default "/konsivo-plant"), or NAME given
with --segment. Exit codes: 0 done, 1 failed (no plant, no such variable, a value that does not
fit, a plant already serving, the served segment cut short), 2 wrong command line or scenario.
)";

}  // namespace

int main(int argc, char** argv)
{
    using namespace konsivo::plant;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--segment") == 0) {
        setEnvironment("LIBSH_SEGMENT", argv[i + 1]);
        i += 2;
    }
    if (i >= argc) {
        std::fputs(Help, stderr);
        return ExitUsage;
    }
    std::string command = argv[i];
    int n = argc - i - 1;
    char** rest = argv + i + 1;
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(Help, stdout);
        return ExitOk;
    }
    if (command == "serve")
        return commandServe(n, rest);
    if (command == "set")
        return commandSet(n, rest);
    if (command == "get")
        return commandGet(n, rest);
    if (command == "list")
        return commandList(n, rest);
    if (command == "offline" || command == "online")
        return commandOffline(n, rest, command == "offline");
    if (command == "watch")
        return commandWatch(n, rest);
    if (command == "check")
        return commandCheck(n, rest);
    std::fprintf(stderr, "konsivo-plant: unknown command \"%s\" (konsivo-plant --help)\n",
                 command.c_str());
    return ExitUsage;
}
