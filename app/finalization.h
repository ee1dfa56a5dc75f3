#pragma once
// The finalization sequence, run once and last: after the window's destruction, or straight after
// a fatal stop at start-up. Logs "finalization", closes the plant link (also when none was opened)
// and records status 4. Errors it does not handle (the work file cannot be written or deleted)
// leave it as exceptions and skip its remaining steps.

namespace konsivo {

void runFinalization();

}  // namespace konsivo
