# The Windows edition's folders, included from the top CMakeLists on a Windows target. The same
# folders and sources as on Linux; a file named x_win32.cpp takes the place of x.cpp there
# (konsivo_module). Its dependencies come from scripts/windows-deps.sh (KONSIVO_WINDOWS_DEPS) and
# Debian's MinGW packages, all linked statically, so that the program folder needs only the
# compiler's run-time DLLs beside the programs.

# Reals in SSE2 registers, as on x86-64: the x87 unit's wider intermediate values would round the
# dial's and the graph's arithmetic differently. Every PC Windows 8 or later runs on has SSE2.
add_compile_options(-msse2 -mfpmath=sse)

# The compiler's own run-time libraries, static too: no libstdc++-6.dll, libgcc_s_dw2-1.dll or
# libwinpthread-1.dll to ship.
add_link_options(-static -static-libgcc -static-libstdc++)

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
# The static FreeType of the cache was built with zlib.
set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

add_subdirectory(libsh)
add_subdirectory(platform)
add_subdirectory(raster)
add_subdirectory(files)
add_subdirectory(link)
add_subdirectory(form)
add_subdirectory(run)
add_subdirectory(display)
add_subdirectory(measure)
add_subdirectory(settings)
add_subdirectory(records)
add_subdirectory(history)
# The native front end (Win32 API and common controls), beside the Qt one of the Linux edition.
add_subdirectory(ui_win32)
add_subdirectory(app)
add_subdirectory(tools)

# The plant simulator's scenarios, beside it as on Linux.
file(GLOB scenario_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/scenarios/*.scn)
install(FILES ${scenario_files} DESTINATION scenarios)

# The installer (cpack).
include(cmake/WindowsInstaller.cmake)

if(KONSIVO_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
if(KONSIVO_BENCH)
  add_subdirectory(bench)
endif()
