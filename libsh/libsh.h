/* libsh: the plant's shared-memory variable library.
 *
 * The plant side creates one POSIX shared-memory segment (its name from the environment variable
 * LIBSH_SEGMENT, default LIBSH_DEFAULT_SEGMENT) holding a table of named variables; readers only
 * attach to it. Values are seqlocked, so a read never returns a torn value. The mapped segment is
 * untrusted: every call checks the header and the entry against the mapped size and no call copies
 * more than LIBSH_MAX_VALUE bytes. Should another process truncate the segment while it is mapped,
 * the call that meets the missing pages fails with LIBSH_E_SHRUNK instead of the SIGBUS the kernel
 * raises: the library installs a SIGBUS handler of its own at the first attach, which handles the
 * faults of its own accesses to the mapping and hands every other SIGBUS to the handler installed
 * before it (or to the default action). A program that installs a SIGBUS handler after that must
 * hand on the signals it does not handle itself to the one it replaced.
 *
 * Identifiers are the table index plus one; 0 means "no such variable".
 *
 * The reader calls may come from any thread (they share one link per process, under a lock). A
 * segment that its plant closed is let go at the next call; one whose plant process ended without
 * closing it, or that a new plant replaced, within a quarter of a second. The plant and its
 * readers must run on one host in one process-id namespace.
 */
#ifndef LIBSH_H
#define LIBSH_H

#include <stdint.h>

/* On Windows the calls use the standard calling convention and are exported by their bare names
 * (libsh.dll, a 32-bit library as the plant's own is). */
#if defined(_WIN32)
#define LIBSH_CALL __stdcall
#if defined(LIBSH_BUILDING)
#define LIBSH_API __declspec(dllexport)
#else
#define LIBSH_API
#endif
#else
#define LIBSH_CALL
#if defined(LIBSH_BUILDING)
#define LIBSH_API __attribute__((visibility("default")))
#else
#define LIBSH_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define LIBSH_DEFAULT_SEGMENT "/konsivo-plant"
#define LIBSH_MAX_VALUE 64
#define LIBSH_MAX_NAME 48

/* Result codes of MemShReadVar and MemShWriteVar (8-bit), and negative results of MemShOpen.
 *
 *   code  name               meaning
 *    0    LIBSH_OK           done
 *    1    LIBSH_E_NOT_OPEN   MemShOpen has not succeeded, or MemShClose was called
 *    2    LIBSH_E_NO_PLANT   no plant serves the segment (never created, removed, or its plant
 *                            process has ended); the next call tries to attach again
 *    3    LIBSH_E_BAD_IDENT  the identifier names no variable of the segment
 *    4    LIBSH_E_CORRUPT    the header or the entry fails its checks against the mapped size
 *    5    LIBSH_E_BUSY       the value stayed locked by a writer, or kept changing, for 20 ms (a
 *                            writer that died mid-write); try again next time
 *    6    LIBSH_E_BAD_ARG    a null buffer or name
 *    7    LIBSH_E_OFFLINE    the plant has marked the variable offline: its value is not valid now
 *   8-10                     the plant side's (libsh_plant.h)
 *   11    LIBSH_E_SHRUNK     the segment was cut short under the mapping (another process
 *                            truncated it): the call failed without harm and the link let go of
 *                            it; the next call attaches again (LIBSH_E_NO_PLANT until a plant
 *                            serves anew)
 */
#define LIBSH_OK 0
#define LIBSH_E_NOT_OPEN 1
#define LIBSH_E_NO_PLANT 2
#define LIBSH_E_BAD_IDENT 3
#define LIBSH_E_CORRUPT 4
#define LIBSH_E_BUSY 5
#define LIBSH_E_BAD_ARG 6
#define LIBSH_E_OFFLINE 7
#define LIBSH_E_SHRUNK 11

/* Value types. */
#define LIBSH_TYPE_BYTE 1 /* 1 byte */
#define LIBSH_TYPE_DOUBLE 2 /* 8-byte IEEE double */
#define LIBSH_TYPE_TEXT 3 /* zero-terminated text of at most capacity bytes, terminator included */
#define LIBSH_TYPE_BLOCK 4 /* capacity bytes */

/* Reader side: the five calls the consistency display makes. */

/* Attaches to the plant's segment. exe_path names the caller and may be null (it is not used
 * further). Returns 1 when attached, 0 or less when not (-LIBSH_E_NO_PLANT, -LIBSH_E_CORRUPT).
 * Once open, the link follows the plant: when the plant goes, the calls fail with
 * LIBSH_E_NO_PLANT; when it creates its segment again, the next call attaches to the new one and
 * identifiers handed out before keep naming the same variables. */
LIBSH_API int32_t LIBSH_CALL MemShOpen(const char* exe_path);
/* The identifier of a variable, or 0 when the plant holds no variable of that name. */
LIBSH_API int32_t LIBSH_CALL MemShGetIdentVarName(const char* name);
/* Copies the variable's value into buffer, which must hold LIBSH_MAX_VALUE bytes: as many bytes as
 * the type holds (1, 8, or the capacity). On any failure the buffer is left untouched. */
LIBSH_API int32_t LIBSH_CALL MemShReadVar(int32_t ident, void* buffer);
/* Sets the variable from buffer, reading at most the variable's capacity bytes of it (a text is
 * taken up to its terminator and cut to capacity - 1 bytes, so it is always stored terminated). */
LIBSH_API int32_t LIBSH_CALL MemShWriteVar(int32_t ident, const void* buffer);
/* Detaches. Safe when nothing is open; returns 1 when a link was closed, 0 otherwise. */
LIBSH_API int32_t LIBSH_CALL MemShClose(void);

#ifdef __cplusplus
}
#endif

#endif
