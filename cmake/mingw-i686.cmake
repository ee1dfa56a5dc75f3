# The Windows edition: 32-bit x86 (the plant's libsh.dll is a 32-bit __stdcall library), built
# with Debian's MinGW-w64 with POSIX threads, its tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KONSIVO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KONSIVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KONSIVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KONSIVO_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KONSIVO_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KONSIVO_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# The libraries built from Debian's sources (scripts/windows-deps.sh) and Debian's own MinGW
# packages; nothing of the Linux host is found.
set(KONSIVO_WINDOWS_DEPS "" CACHE PATH "The prefix scripts/windows-deps.sh installed into")
set(CMAKE_FIND_ROOT_PATH /usr/${KONSIVO_MINGW_TRIPLE} ${KONSIVO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every test program runs under Wine, through the script that tells Wine's own rare crash at a
# program's end from the program's.
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-test.sh)
