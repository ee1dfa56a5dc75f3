// A plant in a process of its own for the two-process tests on Windows: serves "Block" (64 bytes)
// and "Double" under the segment name it is given and writes them again and again, every byte of
// the block and the double's value from one counter, so that a reader can tell a torn value from
// a whole one. Ends after the given milliseconds.
//
//   konsivo-segment-writer SEGMENT PAUSE_MS RUN_MS

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libsh/libsh_plant.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: konsivo-segment-writer SEGMENT PAUSE_MS RUN_MS\n", stderr);
        return 2;
    }
    const LibshVarSpec vars[] = {{"Block", LIBSH_TYPE_BLOCK, 64}, {"Double", LIBSH_TYPE_DOUBLE, 8}};
    LibshPlant* plant = nullptr;
    if (LibshPlantCreate(argv[1], vars, 2, &plant) != LIBSH_OK)
        return 1;
    const int pause = std::atoi(argv[2]);
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[3]));
    unsigned char block[64];
    for (unsigned counter = 1; std::chrono::steady_clock::now() < end; ++counter) {
        std::memset(block, int(counter & 0xFF), sizeof block);
        double value = double(counter);
        LibshPlantWrite(plant, 1, block, sizeof block);
        LibshPlantWrite(plant, 2, &value, sizeof value);
        if (counter % 64 == 0)
            LibshPlantHeartbeat(plant);
        if (pause > 0)
            ::Sleep(DWORD(pause));
    }
    LibshPlantDestroy(plant);
    return 0;
}
