/* A stand-in for a plant's libsh.dll as other compilers build one, for the link's loading tests:
 * the five calls with the standard calling convention, answering with fixed values the tests
 * recognise. FAKE_WITHOUT_CLOSE leaves MemShClose out; how the names are exported is the
 * linker's (bare names with --kill-at, Name@N without). */
#include <stdint.h>

#define FAKE_CALL __declspec(dllexport) int32_t __stdcall

FAKE_CALL MemShOpen(const char* exe_path) { return exe_path && exe_path[0] ? 7 : -7; }
FAKE_CALL MemShGetIdentVarName(const char* name) { return name && name[0] == 'W' ? 42 : 41; }
FAKE_CALL MemShReadVar(int32_t ident, void* buffer)
{
    if (ident != 42)
        return 3;
    *(unsigned char*)buffer = 128;
    return 0;
}
FAKE_CALL MemShWriteVar(int32_t ident, const void* buffer) { return ident && buffer ? 0 : 3; }
#if !defined(FAKE_WITHOUT_CLOSE)
FAKE_CALL MemShClose(void) { return 5; }
#endif
