#pragma once
// The program's side of the ten plant variables (their table is link/plant_variables.h): their
// identifiers, their 64-byte buffers and the reads and writes the tick and the measurement run
// make. A failed tested read leaves the buffer as it was, so the last value read stays in use, and
// logs "# Error MemShReadVar (code) name" when it is the first of its kind; while the same failure
// repeats, one line a minute tells how many were not logged ("...: N more failed reads not
// logged"), and the first read that works again says so ("MemShReadVar name reads again after N
// failed reads").

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/plant_variables.h"

namespace konsivo {

// MemShOpen with the executable's full path.
std::int32_t linkOpen(const std::string& exePath);
// MemShGetIdentVarName; the identifier is kept for the later reads and writes.
std::int32_t linkIdentify(Var v);
// Allocates the variable's 64-byte buffer (start-up does this for the four batch variables right
// after identifying them; the others have theirs from the start).
void linkAllocateBuffer(Var v);
std::int32_t linkClose();

// The raw read into the variable's buffer; returns the 8-bit result code.
std::uint8_t linkRead(Var v);
// A read that is tested: on a non-zero code writes the failed-read log line as above; true on
// success.
bool linkReadTested(Var v);
// The buffer's contents, as the last successful read left them.
std::uint8_t linkByte(Var v);
double linkDouble(Var v);
// All 64 bytes of the variable's buffer (a batch buffer is allocated first if need be).
std::string_view linkBytes(Var v);
// Whether the variable's buffer exists yet (the batch buffers only after linkAllocateBuffer).
bool linkHasBuffer(Var v);
// Writes text (8-bit, at most 63 bytes kept) zero-terminated; the result is not tested.
void linkWriteText(Var v, std::string_view text);

// Tests: forget identifiers and clear every buffer.
void linkResetForTesting();

}  // namespace konsivo
