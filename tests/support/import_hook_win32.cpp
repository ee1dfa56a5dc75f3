#include "support/import_hook_win32.h"

#include <cstring>

namespace konsivo::test {
namespace {

void setEntry(void** entry, void* value)
{
    DWORD was = 0;
    if (!::VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &was))
        return;
    *entry = value;
    ::VirtualProtect(entry, sizeof *entry, was, &was);
}

// The import table's entry of function from dll in the program's own image, or none.
void** findEntry(const char* dll, const char* function)
{
    auto* base = reinterpret_cast<unsigned char*>(::GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name != 0; ++d) {
        if (::_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0)
            continue;
        if (d->OriginalFirstThunk == 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++entries) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&entries->u1.Function);
        }
    }
    return nullptr;
}

}  // namespace

ImportHook::ImportHook(const char* dll, const char* function, void* replacement)
    : entry_(findEntry(dll, function))
{
    if (!entry_)
        return;
    original_ = *entry_;
    setEntry(entry_, replacement);
}

ImportHook::~ImportHook()
{
    if (entry_)
        setEntry(entry_, original_);
}

}  // namespace konsivo::test
