/* libsh plant side: creating the segment and serving its variables.
 *
 * A plant (the control system, the konsivo-plant simulator, a test) creates the segment with its
 * table of variables and keeps it until it destroys it; tools attach to a running plant's segment
 * to set, get, list and watch values. Every call returns one of the LIBSH_* codes of libsh.h
 * (0 for success) unless its comment says otherwise. Calls on one handle must not overlap; separate
 * handles may be used from separate threads.
 *
 * Variables are addressed by identifier (table index plus one, as for MemShGetIdentVarName) or by
 * name. Values go in and out as raw bytes: a byte is 1 byte, a double 8 bytes in host order, a
 * text up to its terminator (cut to capacity - 1 and always stored zero-terminated), a block up to
 * its capacity (a shorter value is zero-padded).
 */
#ifndef LIBSH_PLANT_H
#define LIBSH_PLANT_H

#include "libsh/libsh.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Further codes of the plant side.
 *
 *   code  name               meaning
 *    8    LIBSH_E_EXISTS     a live plant already serves a segment of that name
 *    9    LIBSH_E_SYSTEM     the operating system refused (see errno); nothing was created
 *   10    LIBSH_E_BAD_SPEC   a bad variable list: empty or unterminated name, name of
 *                            LIBSH_MAX_NAME bytes or more, duplicate name, unknown type, capacity
 *                            not 1..64, byte/double with a capacity other than 1/8, more than
 *                            LIBSH_MAX_VARS variables, or a bad segment name
 */
#define LIBSH_E_EXISTS 8
#define LIBSH_E_SYSTEM 9
#define LIBSH_E_BAD_SPEC 10

#define LIBSH_MAX_VARS 1024

typedef struct LibshPlant LibshPlant;

/* One variable of the table to create. capacity is ignored for bytes (1) and doubles (8); a text's
 * capacity counts its terminator. */
typedef struct LibshVarSpec {
    const char* name;
    uint8_t type; /* LIBSH_TYPE_* */
    uint8_t capacity; /* 1..LIBSH_MAX_VALUE */
} LibshVarSpec;

/* What LibshPlantVarInfo reports of one variable. */
typedef struct LibshVarInfo {
    char name[LIBSH_MAX_NAME];
    uint8_t type;
    uint8_t capacity;
    uint8_t offline; /* 1 while reads of MemShReadVar fail with LIBSH_E_OFFLINE */
    uint64_t changes; /* completed writes since the segment was created */
} LibshVarInfo;

/* The segment name in force: LIBSH_SEGMENT from the environment, else LIBSH_DEFAULT_SEGMENT. Not
 * a code; never null. */
LIBSH_API const char* LIBSH_CALL LibshSegmentName(void);

/* Creates the segment `segment` (null: LibshSegmentName()) with the count variables of vars, all
 * values zero, mode 0660, and stores the handle in *plant. A stale segment of the same name (its
 * plant gone or its layout unreadable) is replaced; one whose plant is still running gives
 * LIBSH_E_EXISTS. */
LIBSH_API int32_t LIBSH_CALL LibshPlantCreate(const char* segment, const LibshVarSpec* vars,
                                              int32_t count, LibshPlant** plant);
/* Attaches to a running plant's segment (null: LibshSegmentName()) to set, get, list and watch its
 * variables. LIBSH_E_NO_PLANT when there is none, LIBSH_E_CORRUPT when its layout fails its
 * checks. */
LIBSH_API int32_t LIBSH_CALL LibshPlantAttach(const char* segment, LibshPlant** plant);
/* Releases the handle. A handle from LibshPlantCreate also marks its segment closed, so that
 * readers let go of it at their next call, and removes the name (unless another plant has
 * replaced it meanwhile). Safe with null. */
LIBSH_API void LIBSH_CALL LibshPlantDestroy(LibshPlant* plant);

/* Whether the segment is still the one served under its name: 1 yes, 0 it was closed or replaced
 * (attached tools use this to notice a plant restart). Not a code. */
LIBSH_API int32_t LIBSH_CALL LibshPlantIsCurrent(LibshPlant* plant);

/* The number of variables (not a code). */
LIBSH_API int32_t LIBSH_CALL LibshPlantCount(LibshPlant* plant);
/* The identifier of name, or 0 (not a code). */
LIBSH_API int32_t LIBSH_CALL LibshPlantIdent(LibshPlant* plant, const char* name);
LIBSH_API int32_t LIBSH_CALL LibshPlantVarInfo(LibshPlant* plant, int32_t ident,
                                               LibshVarInfo* info);

/* Sets a variable from size bytes of value (see above for each type). A variable marked offline
 * still takes the value. */
LIBSH_API int32_t LIBSH_CALL LibshPlantWrite(LibshPlant* plant, int32_t ident, const void* value,
                                             size_t size);
LIBSH_API int32_t LIBSH_CALL LibshPlantWriteByName(LibshPlant* plant, const char* name,
                                                   const void* value, size_t size);
/* Copies the value into buffer (LIBSH_MAX_VALUE bytes) as MemShReadVar does, but also while the
 * variable is marked offline; *changes (may be null) gets the variable's completed-write count of
 * the value read. */
LIBSH_API int32_t LIBSH_CALL LibshPlantRead(LibshPlant* plant, int32_t ident, void* buffer,
                                            uint64_t* changes);
LIBSH_API int32_t LIBSH_CALL LibshPlantReadByName(LibshPlant* plant, const char* name, void* buffer,
                                                  uint64_t* changes);

/* Marks a variable offline (1) or back online (0). While offline, MemShReadVar of it fails with
 * LIBSH_E_OFFLINE and leaves the caller's buffer alone; writes still go through. */
LIBSH_API int32_t LIBSH_CALL LibshPlantSetOffline(LibshPlant* plant, int32_t ident,
                                                  int32_t offline);

/* Counts the plant's heartbeat up by one; a plant calls it periodically (konsivo-plant: 10 times a
 * second) so that tools can tell a working plant from a hung one. */
LIBSH_API int32_t LIBSH_CALL LibshPlantHeartbeat(LibshPlant* plant);
/* The heartbeat count (not a code). */
LIBSH_API uint64_t LIBSH_CALL LibshPlantHeartbeatCount(LibshPlant* plant);

#ifdef __cplusplus
}
#endif

#endif
