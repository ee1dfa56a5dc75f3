# The Debian packages: `cpack -G DEB` in a built tree makes three packages of what is built there
# (cpack builds nothing: build first).
#   konsivo_<version>_<arch>.deb
#     /opt/konsivo/                       the program folder, as `cmake --install` lays it out, but
#                                         for konsivo.ini and konsivo-settings.ini, which its
#                                         postinst makes from the examples (they are the operator's)
#     /usr/bin/konsivo-runs, konsivo-plant  links into the program folder, with their manual pages
#     /usr/share/applications/konsivo.desktop, /usr/lib/systemd/user/konsivo.service and
#     konsivo-bridge.service              the desktop entry and the user units, for that folder
#   libsh1_<version>_<arch>.deb            /usr/lib/<multiarch>/libsh.so.1*, libsh for other programs
#   libsh-dev_<version>_<arch>.deb         /usr/include/libsh/, libsh.so and libsh.pc, to build them
#                                         (libsh/README.md)
# Their dependencies are what dpkg-shlibdeps finds the binaries need; libsh-dev needs its libsh1.
set(KONSIVO_PACKAGE_FOLDER /opt/konsivo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME konsivo)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description is its own, its first line the synopsis (no summary common to all,
# which CPack would put before every one of them).
if(NOT DEFINED CPACK_DEBIAN_PACKAGE_MAINTAINER)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Konsivo maintainers <maintainers@konsivo.invalid>")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

# Relative destinations land in the program folder, the absolute ones of the libsh and system
# components where they name.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${KONSIVO_PACKAGE_FOLDER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${KONSIVO_PACKAGE_FOLDER})
# Every component but the settings: the program folder and the system's places make the konsivo
# package, the library and its development files one package each.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Konsivo;ALL;/")
set(CPACK_COMPONENTS_ALL Unspecified system libsh1 libsh-dev)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_UNSPECIFIED_GROUP konsivo)
set(CPACK_COMPONENT_SYSTEM_GROUP konsivo)
set(CPACK_COMPONENT_LIBSH1_GROUP libsh1)
set(CPACK_COMPONENT_LIBSH-DEV_GROUP libsh-dev)
set(CPACK_DEBIAN_KONSIVO_PACKAGE_NAME konsivo)
set(CPACK_DEBIAN_LIBSH1_PACKAGE_NAME libsh1)
set(CPACK_DEBIAN_LIBSH-DEV_PACKAGE_NAME libsh-dev)
set(CPACK_DEBIAN_LIBSH1_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBSH-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LIBSH-DEV_PACKAGE_DEPENDS "libsh1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_LIBSH1_DESCRIPTION "shared-memory variable library of a batching plant
libsh is the library through which a batching plant's control system and
the programs beside it on the same PC share their variables in POSIX shared
memory: a program attaches to the plant's segment and reads and writes
bytes, numbers and texts by name. The plant side creates and serves the
segment. This package holds the shared library.")
set(CPACK_DEBIAN_LIBSH-DEV_DESCRIPTION "shared-memory variable library of a batching plant (development files)
libsh is the library through which a batching plant's control system and
the programs beside it on the same PC share their variables in POSIX shared
memory. This package holds what a program needs to be built against libsh:
the headers libsh/libsh.h and libsh/libsh_plant.h, the link libsh.so and the
pkg-config file libsh.pc.")
set(CPACK_DEBIAN_KONSIVO_DESCRIPTION "consistency display for a concrete mixer
Konsivo shows the consistency of the concrete in a mixer as the plant
reports it: a dial, a time graph of each run with its level lines and mark
times, and correction factors the operator sets. konsivo-runs lists, exports
and reports the runs it keeps; konsivo-plant, a plant simulator and variable
tool, comes with it for commissioning, and konsivo-bridge, which serves the
plant's variables from a PLC over Modbus TCP.")

# cpack runs the preinstall target first; without this it would build the tree before packaging
# it. (The same holds for `ninja install`: build first.)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(debian_dir ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian)
get_filename_component(debian_dir ${debian_dir} ABSOLUTE)
set(control_dir ${CMAKE_BINARY_DIR}/packaging/debian)
foreach(script postinst postrm shlibs)
  configure_file(${debian_dir}/${script}.in ${control_dir}/${script} @ONLY)
endforeach()
file(CHMOD ${control_dir}/postinst ${control_dir}/postrm PERMISSIONS OWNER_READ OWNER_WRITE
  OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_KONSIVO_PACKAGE_CONTROL_EXTRA ${control_dir}/postinst ${control_dir}/postrm)
set(CPACK_DEBIAN_LIBSH1_PACKAGE_CONTROL_EXTRA ${control_dir}/shlibs ${debian_dir}/triggers)
# CPack gives a package of a library in /usr/lib maintainer scripts that call ldconfig; libsh1's
# trigger renews the linker's cache instead, so they are taken out again after packaging.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackagingPostBuild.cmake)
# The library's packages hold nothing of the program folder, not even its empty folder, which
# CPack lays out in every package.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackagingPreBuild.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian asks of every package beside its files: the copyright and the changelog (made for
# this version; string(TIMESTAMP) takes SOURCE_DATE_EPOCH where it is set), and the lintian
# overrides of what is deliberate.
string(TIMESTAMP KONSIVO_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${debian_dir}/changelog.in ${control_dir}/changelog @ONLY)
execute_process(COMMAND gzip -9nc ${control_dir}/changelog OUTPUT_FILE ${control_dir}/changelog.gz
  RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the package's changelog")
endif()
foreach(package konsivo libsh1 libsh-dev)
  set(component ${package})
  if(package STREQUAL konsivo)
    set(component system)
  endif()
  install(FILES ${debian_dir}/copyright ${control_dir}/changelog.gz
    DESTINATION /usr/share/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${debian_dir}/lintian-overrides RENAME konsivo DESTINATION /usr/share/lintian/overrides
  COMPONENT system EXCLUDE_FROM_ALL)

# konsivo-runs and konsivo-plant on the PATH: links into the program folder (each finds its
# folder, and so the history and libsh.so, through its own real path), with their manual pages.
foreach(page konsivo-runs konsivo-plant)
  execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/../packaging/man/${page}.1
    OUTPUT_FILE ${control_dir}/${page}.1.gz RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the manual page of ${page}")
  endif()
  install(FILES ${control_dir}/${page}.1.gz DESTINATION /usr/share/man/man1 COMPONENT system
    EXCLUDE_FROM_ALL)
  install(CODE "
    get_filename_component(folder \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/usr/bin\")
    file(CREATE_LINK \"\${folder}/${page}\" \"\$ENV{DESTDIR}/usr/bin/${page}\" SYMBOLIC)"
    COMPONENT system EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
