#include "link/libsh_calls.h"

#include "libsh/libsh.h"

namespace konsivo {

std::int32_t shOpen(const std::string& exePath) { return MemShOpen(exePath.c_str()); }
std::int32_t shGetIdentVarName(const char* name) { return MemShGetIdentVarName(name); }
std::int32_t shReadVar(std::int32_t ident, void* buffer) { return MemShReadVar(ident, buffer); }
std::int32_t shWriteVar(std::int32_t ident, const void* buffer)
{
    return MemShWriteVar(ident, buffer);
}
std::int32_t shClose() { return MemShClose(); }

}  // namespace konsivo
