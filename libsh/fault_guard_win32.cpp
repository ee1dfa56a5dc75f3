// A file mapping cannot be cut short under its views (fault_guard.h): the guard has nothing to
// install on Windows.
#include "libsh/fault_guard.h"
