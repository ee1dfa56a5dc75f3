# The Windows edition's options and dependencies, included from the top CMakeLists on a Windows
# target, which then adds the same folders and sources as on Linux (but those made with Qt); a
# file named x_win32.cpp takes the place of x.cpp there (konsivo_module). Its dependencies come
# from scripts/windows-deps.sh (KONSIVO_WINDOWS_DEPS) and Debian's MinGW packages, all linked
# statically, so that the program folder needs no DLL but libsh.dll.

# Reals in SSE2 registers, as on x86-64: the x87 unit's wider intermediate values would round the
# dial's and the graph's arithmetic differently. Every PC Windows 8 or later runs on has SSE2.
add_compile_options(-msse2 -mfpmath=sse)

# The compiler's own run-time libraries, static too: no libstdc++-6.dll, libgcc_s_dw2-1.dll or
# libwinpthread-1.dll to ship.
add_link_options(-static -static-libgcc -static-libstdc++)

# What is made with Qt, which the Windows edition has not yet: the Linux front end.
set(KONSIVO_FOLDERS_LEFT_OUT ui)
# The link check of the Linux build holds these folders and their links too; its check libraries
# are not made a second time as DLLs.
set(KONSIVO_LINK_CHECK OFF CACHE BOOL "" FORCE)

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
# The static FreeType of the cache was built with zlib.
set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
