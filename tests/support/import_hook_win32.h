#pragma once
// Windows: a call of the system's that the test program makes through its import table, turned to
// a function of the test's own while the hook lives. The program is linked statically, so its own
// import table is where every call of ours into kernel32 goes through; the replaced entry is put
// back when the hook ends.

#include <windows.h>

namespace konsivo::test {

class ImportHook {
public:
    // Replaces the entry of `function` imported from `dll` (by name, as "kernel32.dll"); original()
    // is then the system's own, for the replacement to call. An import the program does not have
    // makes installed() false.
    ImportHook(const char* dll, const char* function, void* replacement);
    ~ImportHook();
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

    bool installed() const { return entry_ != nullptr; }
    void* original() const { return original_; }

private:
    void** entry_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace konsivo::test
