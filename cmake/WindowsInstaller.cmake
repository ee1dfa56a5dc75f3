# The Windows installer: `cpack` in the built Windows tree (scripts/windows.sh runs it) makes
# konsivo-<version>-setup.exe with CPack's NSIS generator and Debian's makensis, from what
# `cmake --install` lays out: konsivo.exe, libsh.dll, konsivo-plant.exe, konsivo-runs.exe and the
# scenarios, and the two example INI files (CR LF, as Windows' editors expect). The programs are
# linked statically: no run-time DLL of the compiler goes with them. What the installer does with the folder, and
# what an upgrade and the uninstaller keep, is in packaging/windows/NSIS.template.in.
set(windows_packaging ${PROJECT_SOURCE_DIR}/packaging/windows)
configure_file(${windows_packaging}/konsivo.ini
  ${CMAKE_BINARY_DIR}/packaging/konsivo.ini.example @ONLY NEWLINE_STYLE WIN32)
configure_file(${PROJECT_SOURCE_DIR}/packaging/konsivo-settings.ini
  ${CMAKE_BINARY_DIR}/packaging/konsivo-settings.ini.example @ONLY NEWLINE_STYLE WIN32)
install(FILES ${CMAKE_BINARY_DIR}/packaging/konsivo.ini.example
  ${CMAKE_BINARY_DIR}/packaging/konsivo-settings.ini.example DESTINATION .)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Konsivo)
set(CPACK_PACKAGE_VENDOR Konsivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME konsivo-${PROJECT_VERSION}-setup)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Konsivo)
set(CPACK_STRIP_FILES ON)
# Our own template (the generator's default one installs under Program Files and removes every
# file it installed).
set(CPACK_MODULE_PATH ${windows_packaging})
set(CMAKE_MODULE_PATH ${windows_packaging} ${CMAKE_MODULE_PATH})
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
