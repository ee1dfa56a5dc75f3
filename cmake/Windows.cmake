# The Windows edition's folders, included from the top CMakeLists on a Windows target. The same
# folders and sources as on Linux; a file named x_win32.cpp takes the place of x.cpp there
# (konsivo_module). Its dependencies come from scripts/windows-deps.sh (KONSIVO_WINDOWS_DEPS) and
# Debian's MinGW packages, all linked statically, so that the program folder needs only the
# compiler's run-time DLLs beside the programs.

# The compiler's own run-time libraries, static too: no libstdc++-6.dll, libgcc_s_dw2-1.dll or
# libwinpthread-1.dll to ship.
add_link_options(-static -static-libgcc -static-libstdc++)

find_package(Threads REQUIRED)

add_subdirectory(libsh)
add_subdirectory(platform)
add_subdirectory(files)
add_subdirectory(link)
add_subdirectory(tools)

# The plant simulator's scenarios, beside it as on Linux.
file(GLOB scenario_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/scenarios/*.scn)
install(FILES ${scenario_files} DESTINATION scenarios)

if(KONSIVO_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
