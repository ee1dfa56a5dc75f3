/*
 * Checks when sessionBusUnreachable gives up on a session bus, from an address, a runtime folder,
 * a search path and the launcher's folder handed to it as values. The fixture builds a small
 * folder tree in a temporary directory, and the tests combine those folders into environments and
 * compare the verdict. The last test also depends on the process's working folder, which it
 * changes and puts back.
 */
#include "ui/session_bus.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace konsivo {
namespace {

// A folder for the runtime directory (with or without the user's bus socket in it), the launcher's
// own folder, and two folders of a search path, one of them holding a dbus-launch.
class SessionBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* d : {"run", "run-with-bus", "bin", "path-a", "path-b", "plain"})
            std::filesystem::create_directories(dir.file(d));
        // An ordinary empty file takes the socket's place, so the expected results hold only while
        // a file of that name is enough.
        test::writeFile(dir.file("run-with-bus/bus"), "");
        executable("path-b/dbus-launch");
        executable("bin/dbus-launch");
        test::writeFile(dir.file("plain/dbus-launch"), "");  // not executable: cannot be run
    }
    void executable(const std::string& name)
    {
        test::writeFile(dir.file(name), "#!/bin/sh\n");
        ::chmod(dir.file(name).c_str(), 0755);
    }
    std::string in(const std::string& name) const { return dir.file(name); }

    test::TempDir dir;
};

TEST_F(SessionBus, IsUnreachableOnlyWithNoAddressNoSocketAndNoLauncher)
{
    // These strings must outlive the table: its rows keep only their c_str() pointers.
    const std::string run = in("run");
    const std::string withBus = in("run-with-bus");
    const std::string nothing = in("path-a") + ":" + in("plain");
    const std::string launcherOnPath = in("path-a") + ":" + in("path-b");
    struct Case {
        const char* note;
        const char* address;
        const char* runtimeDir;
        const char* path;
        // Owns its text, because in() returns a temporary that a bare pointer would outlive.
        std::string launcherDir;
        bool unreachable;
    };
    // nullptr means not set, which differs from "": an empty address still counts as one.
    const Case cases[] = {
        {"nothing to reach a bus with", nullptr, run.c_str(), nothing.c_str(), in("plain"), true},
        {"no runtime folder either", nullptr, nullptr, nothing.c_str(), in("plain"), true},
        {"an address is the user's", "unix:path=/run/user/1/bus", run.c_str(), nothing.c_str(),
         in("plain"), false},
        {"an empty address too", "", run.c_str(), nothing.c_str(), in("plain"), false},
        {"the user's bus socket", nullptr, withBus.c_str(), nothing.c_str(), in("plain"), false},
        {"the launcher in its own folder", nullptr, run.c_str(), nothing.c_str(), in("bin"), false},
        {"the launcher on the path", nullptr, run.c_str(), launcherOnPath.c_str(), in("plain"),
         false},
    };
    for (const Case& c : cases) {
        SessionBusEnvironment environment{c.address, c.runtimeDir, c.path, c.launcherDir};
        EXPECT_EQ(sessionBusUnreachable(environment), c.unreachable) << c.note;
    }
}

TEST_F(SessionBus, AnEmptyPathEntryIsTheWorkingFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(in("bin"));
    // The "::" leaves an empty entry between two folders without a runnable launcher, so only bin,
    // the working folder, can supply one.
    const std::string path = in("path-a") + "::" + in("plain");
    const bool unreachable = sessionBusUnreachable({nullptr, nullptr, path.c_str(), in("plain")});
    // Restored before the check, since the working folder is shared by the whole process.
    std::filesystem::current_path(before);
    EXPECT_FALSE(unreachable);
}

}  // namespace
}  // namespace konsivo
