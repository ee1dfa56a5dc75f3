// MemShReadVar of a double on Windows (our libsh.dll over a named file mapping) while a plant
// process writes it: every millisecond, a plant's pace, and back to back. The Windows edition's
// counterpart of the libsh benchmark of bench/libsh_bench.cpp, without Google Benchmark, which the
// Windows build does not have: the median of 15 batches of 200 000 reads, with the fastest and
// slowest batch.
//
//   konsivo-libsh-read-bench.exe      (konsivo-segment-writer.exe beside it)

#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "libsh/libsh.h"

namespace {

using Clock = std::chrono::steady_clock;

std::wstring besideMe(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L"\\/") + 1) + name;
}

// The figures of one pace, or false when no plant came up.
bool measure(int pauseMs, double& median, double& fastest, double& slowest)
{
    const std::string segment =
        "/konsivo-bench-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(pauseMs);
    ::_putenv_s("LIBSH_SEGMENT", segment.c_str());
    std::wstring command = L"\"" + besideMe(L"konsivo-segment-writer.exe") + L"\" " +
        std::wstring(segment.begin(), segment.end()) + L" " + std::to_wstring(pauseMs) + L" 60000";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &pi))
        return false;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (MemShOpen("bench") != 1 && Clock::now() < deadline)
        ::Sleep(5);
    const std::int32_t id = MemShGetIdentVarName("Double");
    bool ok = id > 0;
    std::vector<double> batches;
    unsigned char buffer[LIBSH_MAX_VALUE] = {};
    constexpr int Reads = 200000;
    for (int b = 0; ok && b < 16; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < Reads; ++i)
            ok = ok && MemShReadVar(id, buffer) == LIBSH_OK;
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        if (b > 0)  // the first batch warms the caches
            batches.push_back(ns / Reads);
    }
    MemShClose();
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 10000);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    if (!ok || batches.empty())
        return false;
    std::sort(batches.begin(), batches.end());
    median = batches[batches.size() / 2];
    fastest = batches.front();
    slowest = batches.back();
    return true;
}

}  // namespace

int main()
{
    std::printf("| MemShReadVar double | median | fastest / slowest batch |\n|---|---|---|\n");
    for (int pause : {1, 0}) {
        double median = 0, fastest = 0, slowest = 0;
        if (!measure(pause, median, fastest, slowest)) {
            std::fprintf(stderr, "libsh-read-bench: no plant to read\n");
            return 1;
        }
        std::printf("| writer %s | %.1f ns | %.1f / %.1f ns |\n",
                    pause ? "every 1 ms" : "back to back", median, fastest, slowest);
    }
    return 0;
}
