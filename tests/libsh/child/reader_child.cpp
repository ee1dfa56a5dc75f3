// A process that only reads: it never creates a plant, so whatever the library does for its
// mapping it must do in MemShOpen's path alone. Started afresh by the truncation test (a fork
// would inherit the test's own signal handlers). It attaches to the segment LIBSH_SEGMENT names,
// reads the variable "Double", says "read" on stdout, waits for a line on stdin (the segment has
// been truncated meanwhile), reads again and says what that read returned: "shrunk" for
// LIBSH_E_SHRUNK. A SIGBUS ends it by that signal instead.

#include <cstdio>
#include <cstring>

#include "libsh/libsh.h"

int main()
{
    if (MemShOpen(nullptr) != 1) {
        std::puts("no plant");
        return 1;
    }
    const int32_t ident = MemShGetIdentVarName("Double");
    unsigned char buffer[LIBSH_MAX_VALUE] = {};
    if (ident <= 0 || MemShReadVar(ident, buffer) != LIBSH_OK) {
        std::puts("no value");
        return 1;
    }
    std::puts("read");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    const int32_t rc = MemShReadVar(ident, buffer);
    std::printf("%s %d\n", rc == LIBSH_E_SHRUNK ? "shrunk" : "other", rc);
    std::fflush(stdout);
    MemShClose();
    return rc == LIBSH_E_SHRUNK ? 0 : 1;
}
