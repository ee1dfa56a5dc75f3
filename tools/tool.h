#pragma once
// What the commands of konsivo-plant share.

#include <chrono>
#include <string>

#include "libsh/libsh_plant.h"
#include "tools/scenario.h"

namespace konsivo::plant {

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;  // no plant, no such variable, a value that does not fit
constexpr int ExitUsage = 2;  // a wrong command line or a scenario with an error

// Set by SIGINT and SIGTERM once stopOnSignals() has run.
bool stopRequested();
void stopOnSignals();
// Sleeps until the steady clock reaches `until`, or a stop comes (the caller looks for it).
void sleepUntil(std::chrono::steady_clock::time_point until);
// Sets an environment variable of this process (and so of the library's segment name).
void setEnvironment(const char* name, const char* value);

// A libsh code in words.
std::string codeText(int code);

// Attaches to the running plant, or prints why not and returns null.
LibshPlant* attachOrComplain();

// Seconds since `start` on the monotonic clock.
double secondsSince(std::chrono::steady_clock::time_point start);

// Reads and parses a scenario file, or prints why not ("FILE: line N: ...").
bool loadScenario(const char* path, Scenario& scenario);

int commandServe(int argc, char** argv);
int commandSet(int argc, char** argv);
int commandGet(int argc, char** argv);
int commandList(int argc, char** argv);
int commandOffline(int argc, char** argv, bool offline);
int commandWatch(int argc, char** argv);
int commandCheck(int argc, char** argv);

}  // namespace konsivo::plant
