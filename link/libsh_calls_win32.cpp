#include <windows.h>

#include "files/log.h"
#include "link/libsh_calls.h"
#include "platform/paths.h"
#include "platform/system_path_win32.h"

namespace konsivo {
namespace {

using OpenCall = std::int32_t(__stdcall*)(const char*);
using IdentCall = std::int32_t(__stdcall*)(const char*);
using ReadCall = std::int32_t(__stdcall*)(std::int32_t, void*);
using WriteCall = std::int32_t(__stdcall*)(std::int32_t, const void*);
using CloseCall = std::int32_t(__stdcall*)();

struct Library {
    HMODULE module = nullptr;
    OpenCall open = nullptr;
    IdentCall ident = nullptr;
    ReadCall read = nullptr;
    WriteCall write = nullptr;
    CloseCall close = nullptr;
};

Library& library()
{
    static Library l;
    return l;
}

// A call by its bare name, else by the names a __stdcall export is given (argumentBytes is the
// N of Name@N).
FARPROC findCall(HMODULE module, const std::string& name, int argumentBytes)
{
    const std::string suffix = "@" + std::to_string(argumentBytes);
    for (const std::string& candidate : {name, "_" + name + suffix, name + suffix})
        if (FARPROC p = ::GetProcAddress(module, candidate.c_str()))
            return p;
    return nullptr;
}

template <class Call>
bool take(HMODULE module, const char* name, int bytes, Call& call, const std::string& path)
{
    FARPROC p = findCall(module, name, bytes);
    if (!p) {
        WriteLog(std::string("# ") + path + " has no " + name);
        return false;
    }
    call = reinterpret_cast<Call>(reinterpret_cast<void*>(p));
    return true;
}

std::string errorText(DWORD code)
{
    wchar_t* text = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", n);
    if (text)
        ::LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
            message.back() == L'.'))
        message.pop_back();
    std::string result = "error " + std::to_string(code);
    if (!message.empty())
        result += " (" + codePageText(message) + ")";
    return result;
}

bool load(const std::string& exePath)
{
    Library& l = library();
    if (l.module)
        return true;
    const std::string path = std::string(directoryPart(exePath)) + "libsh.dll";
    // A missing library or one of its own dependencies is this call's failure, never the system's
    // dialog box.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The full path, and for its dependencies the library's folder and the system's: never the
    // working directory or PATH, where anyone may have put a DLL of that name.
    HMODULE module =
        ::LoadLibraryExW(systemPath(path).c_str(), nullptr,
                         LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) {
        WriteLog("# Unable to load " + path + ": " + errorText(::GetLastError()));
        return false;
    }
    Library loaded;
    loaded.module = module;
    if (!take(module, "MemShOpen", 4, loaded.open, path) ||
        !take(module, "MemShGetIdentVarName", 4, loaded.ident, path) ||
        !take(module, "MemShReadVar", 8, loaded.read, path) ||
        !take(module, "MemShWriteVar", 8, loaded.write, path) ||
        !take(module, "MemShClose", 0, loaded.close, path)) {
        ::FreeLibrary(module);
        return false;
    }
    l = loaded;
    return true;
}

}  // namespace

std::int32_t shOpen(const std::string& exePath)
{
    if (!load(exePath))
        return 0;
    return library().open(exePath.c_str());
}

std::int32_t shGetIdentVarName(const char* name)
{
    return library().ident ? library().ident(name) : 0;
}

std::int32_t shReadVar(std::int32_t ident, void* buffer)
{
    // No library: the code of a link that is not open.
    return library().read ? library().read(ident, buffer) : 1;
}

std::int32_t shWriteVar(std::int32_t ident, const void* buffer)
{
    return library().write ? library().write(ident, buffer) : 1;
}

std::int32_t shClose() { return library().close ? library().close() : 0; }

}  // namespace konsivo
