// How the Windows edition finds and binds the plant's libsh.dll: from its own folder by full path
// only, the calls by their bare names or their __stdcall decorations, and a missing library or
// call logged and refused like a failed MemShOpen. Each case lays out a program folder with the
// link probe and a stand-in library, runs it as its own process and reads its log.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace konsivo {
namespace {

namespace fs = std::filesystem;

const fs::path FixtureDir = fs::path(KONSIVO_LIBSH_DLL_DIR);

class LibshDll : public ::testing::Test {
protected:
    // A program folder under the test's folder: the probe and, when given, dll as libsh.dll.
    fs::path programFolder(const fs::path& name, const char* dll)
    {
        fs::path folder = fs::path(dir.path()) / name;
        fs::create_directories(folder);
        fs::copy_file(FixtureDir / "konsivo-link-probe.exe", folder / "konsivo-probe.exe");
        if (dll)
            fs::copy_file(FixtureDir / dll, folder / "libsh.dll");
        return folder;
    }

    // Runs the probe of folder in workingDir (the folder itself when empty) and returns the
    // messages of its log, without their counts and times.
    std::vector<std::string> run(const fs::path& folder, const fs::path& workingDir = {})
    {
        std::wstring command = L"\"" + (folder / "konsivo-probe.exe").wstring() + L"\"";
        std::wstring cwd = (workingDir.empty() ? folder : workingDir).wstring();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              cwd.c_str(), &si, &pi)) {
            ADD_FAILURE() << "cannot start the probe: " << ::GetLastError();
            return {};
        }
        EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
        DWORD code = 1;
        ::GetExitCodeProcess(pi.hProcess, &code);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        EXPECT_EQ(code, 0u);
        // By its UTF-16 name: the folder's name may be one the 8-bit code page cannot spell.
        std::ifstream in(folder / "data" / "probe.log", std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> messages;
        std::size_t begin = text.find("\r\n");  // after the line of hyphens
        while (begin != std::string::npos && begin + 2 < text.size()) {
            std::size_t end = text.find("\r\n", begin + 2);
            std::string line = text.substr(begin + 2, end - begin - 2);
            // "<lost> - HH:MM:SS.mmm - message"
            std::size_t at = line.find(" - ", line.find(" - ") + 3);
            std::string message = at == std::string::npos ? line : line.substr(at + 3);
            if (message.rfind("exe ", 0) != 0)
                messages.push_back(message);
            begin = end;
        }
        return messages;
    }

    test::TempDir dir;
};

const std::vector<std::string> BoundAndCalled = {"open 7", "ident 42", "read 0 128", "close 5"};

TEST_F(LibshDll, TheCallsAreTakenByTheirBareOrTheirDecoratedNames)
{
    struct Case {
        const char* dll;
        const char* note;
    };
    for (const Case& c : {Case{"fake-bare.dll", "bare names, as other compilers export them"},
                          Case{"fake-decorated.dll", "only Name@N, as MinGW exports them"}}) {
        SCOPED_TRACE(c.note);
        fs::path folder = programFolder(c.dll, c.dll);
        EXPECT_EQ(run(folder), BoundAndCalled);
    }
}

TEST_F(LibshDll, AMissingLibraryIsOneLogLineAndAFailedOpen)
{
    fs::path folder = programFolder("plant", nullptr);
    std::vector<std::string> messages = run(folder);
    ASSERT_EQ(messages.size(), 3u);
    const std::string expected =
        "# Unable to load " + (folder / "libsh.dll").string() + ": error 126";
    EXPECT_EQ(messages[0].substr(0, expected.size()), expected);
    EXPECT_EQ(messages[1], "open 0");
    EXPECT_EQ(messages[2], "close 0");
}

TEST_F(LibshDll, ALibraryWithoutOneOfTheCallsIsNamedAndRefused)
{
    fs::path folder = programFolder("plant", "fake-no-close.dll");
    EXPECT_EQ(
        run(folder),
        (std::vector<std::string>{"# " + (folder / "libsh.dll").string() + " has no MemShClose",
                                  "open 0", "close 0"}));
}

TEST_F(LibshDll, ALibraryInTheWorkingDirectoryOrOnThePathIsNeverLoaded)
{
    fs::path planted = programFolder("planted", "fake-bare.dll");
    fs::path folder = programFolder("plant", nullptr);
    const DWORD n = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(n, L'\0');
    path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), n));
    ::SetEnvironmentVariableW(L"PATH", (planted.wstring() + L";" + path).c_str());
    std::vector<std::string> messages = run(folder, planted);
    ::SetEnvironmentVariableW(L"PATH", path.c_str());
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].rfind("# Unable to load " + (folder / "libsh.dll").string(), 0), 0u)
        << messages[0];
    EXPECT_EQ(messages[1], "open 0");
}

TEST_F(LibshDll, AProgramFolderWithNonAsciiCharactersWorks)
{
    // "Prüfstand Ω": the Ω is in no 8-bit Western code page, so only the folder's own UTF-16 name
    // reaches it.
    fs::path folder = programFolder(fs::path(L"Pr\u00fcfstand \u03a9"), "fake-bare.dll");
    EXPECT_EQ(run(folder), BoundAndCalled);
}

}  // namespace
}  // namespace konsivo
