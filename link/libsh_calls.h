#pragma once
// The five calls into the plant's library. On Linux the program is linked with libsh.so; on
// Windows it loads the libsh.dll in its own folder at shOpen, by full path only (never from the
// working directory or PATH), and takes the five calls from it by name, the bare name first and
// then the names a __stdcall export may carry (_MemShOpen@4, MemShOpen@4). A library that is
// missing or lacks a call is logged in one line naming it, and shOpen fails as a refused
// MemShOpen does.

#include <cstdint>
#include <string>

namespace konsivo {

std::int32_t shOpen(const std::string& exePath);
std::int32_t shGetIdentVarName(const char* name);
std::int32_t shReadVar(std::int32_t ident, void* buffer);
std::int32_t shWriteVar(std::int32_t ident, const void* buffer);
// Also without a library loaded (it then returns 0).
std::int32_t shClose();

}  // namespace konsivo
