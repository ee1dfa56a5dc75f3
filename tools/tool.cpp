#include "tools/tool.h"

#include <cstdio>

namespace konsivo::plant {

std::string codeText(int code)
{
    switch (code) {
    case LIBSH_OK: return "success";
    case LIBSH_E_NOT_OPEN: return "the link is not open";
    case LIBSH_E_NO_PLANT: return "no plant serves the segment";
    case LIBSH_E_BAD_IDENT: return "no such variable";
    case LIBSH_E_CORRUPT: return "the segment's layout is damaged";
    case LIBSH_E_BUSY: return "the value kept changing while it was read";
    case LIBSH_E_BAD_ARG: return "a bad argument";
    case LIBSH_E_OFFLINE: return "the variable is offline";
    case LIBSH_E_SHRUNK: return "the segment was cut short under its mapping";
    case LIBSH_E_EXISTS: return "a plant already serves the segment";
    case LIBSH_E_SYSTEM: return "the system refused";
    case LIBSH_E_BAD_SPEC: return "a bad segment name or variable table";
    // A code without a case still gives a usable text: 42, say, would read "code 42".
    default: return "code " + std::to_string(code);
    }
}

LibshPlant* attachOrComplain()
{
    LibshPlant* plant = nullptr;
    int rc = LibshPlantAttach(nullptr, &plant);
    if (rc != LIBSH_OK) {
        std::fprintf(stderr, "konsivo-plant: %s: %s\n", LibshSegmentName(), codeText(rc).c_str());
        return nullptr;
    }
    return plant;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    // The conversion to a double duration keeps the fraction, so 1500 ms gives 1.5.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace konsivo::plant
