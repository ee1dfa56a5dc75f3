# The Debian package: `cpack -G DEB` in a built tree makes konsivo_<version>_amd64.deb of what is
# built there (cpack builds nothing: build first). It holds
#   /opt/konsivo/                         the program folder, as `cmake --install` lays it out, but
#                                         for konsivo.ini and konsivo-settings.ini, which its
#                                         postinst makes from the examples (they are the operator's)
#   /usr/share/applications/konsivo.desktop, /usr/lib/systemd/user/konsivo.service and
#   konsivo-bridge.service                the desktop entry and the user units, for that folder
#   /usr/lib/<multiarch>/libsh.so.1*, /usr/include/libsh/, .../pkgconfig/libsh.pc
#                                         libsh for other programs (libsh/README.md)
# Its dependencies are what dpkg-shlibdeps finds the binaries need.
set(KONSIVO_PACKAGE_FOLDER /opt/konsivo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME konsivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "consistency display for a concrete mixer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Konsivo shows the consistency of the concrete in a mixer
as the plant reports it: a dial, a time graph of each run with its level lines
and mark times, and correction factors the operator sets. It reads the plant
through libsh, a shared-memory variable library, which the package also
installs for other programs, with its headers and pkg-config file.
konsivo-plant, a plant simulator and variable tool, comes with it for
commissioning, and konsivo-bridge, which serves the plant's variables from
a PLC over Modbus TCP.")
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
# Everything of a plain install but the settings component, and the two components a plain
# install leaves out.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};Konsivo;Unspecified;/"
  "${CMAKE_BINARY_DIR};Konsivo;libsh;/"
  "${CMAKE_BINARY_DIR};Konsivo;system;/")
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
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${control_dir}/postinst ${control_dir}/postrm
  ${control_dir}/shlibs ${debian_dir}/triggers)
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
install(FILES ${debian_dir}/copyright ${control_dir}/changelog.gz DESTINATION /usr/share/doc/konsivo
  COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${debian_dir}/lintian-overrides RENAME konsivo DESTINATION /usr/share/lintian/overrides
  COMPONENT system EXCLUDE_FROM_ALL)

include(CPack)
