# A product folder is one static library made of every .cpp file in it, so that adding a file
# needs no edit of a list shared with other folders. The folders it names are the ones below it
# that it really uses, linked PRIVATE: a folder gets nothing of what the folders it names use, and
# the link check below makes a call into a folder it does not name fail to link.
#
# A concern whose code differs between the systems has its Linux form in x.cpp and its Windows form
# in x_win32.cpp beside it, behind the one header x.h: the build takes one of the two. A file
# named x_posix.cpp (x_posix_test.cpp) is for Linux alone, one named x_win32.cpp with no x.cpp
# beside it for Windows alone.
function(konsivo_system_sources out)
  set(sources ${ARGN})
  set(chosen "")
  foreach(source ${sources})
    if(source MATCHES "_win32(_test)?\\.cpp$")
      if(WIN32)
        list(APPEND chosen ${source})
      endif()
    elseif(source MATCHES "_posix(_test)?\\.cpp$")
      if(NOT WIN32)
        list(APPEND chosen ${source})
      endif()
    else()
      if(source MATCHES "_test\\.cpp$")
        string(REGEX REPLACE "_test\\.cpp$" "_win32_test.cpp" windows_form ${source})
      else()
        string(REGEX REPLACE "\\.cpp$" "_win32.cpp" windows_form ${source})
      endif()
      if(NOT WIN32 OR NOT windows_form IN_LIST sources)
        list(APPEND chosen ${source})
      endif()
    endif()
  endforeach()
  set(${out} ${chosen} PARENT_SCOPE)
endfunction()

function(konsivo_module target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  konsivo_system_sources(sources ${sources})
  add_library(${target} STATIC ${sources})
  konsivo_module_links(${target} ${ARGN})
endfunction()

# target (a static library of the folder being read) links the folders it names PRIVATE and the
# libraries of others (Qt, SQLite, ...) PUBLIC, whose headers its own may include; it takes part in
# the link check.
function(konsivo_module_links target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  set(ours "")
  set(theirs "")
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^konsivo_" OR dep STREQUAL "sh")
      list(APPEND ours ${dep})
    else()
      list(APPEND theirs ${dep})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${ours} PUBLIC ${theirs})
  konsivo_folder_of(${target})
  if(KONSIVO_LINK_CHECK)
    # At the end of the folder's CMakeLists, so that what it links later counts too.
    # (A deferred call's arguments are read when it runs: the name goes in as it is now.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL konsivo_link_check [[${target}]])")
  endif()
endfunction()

# Marks target as the folder being read's, for the link check's ranks (cmake/Layers.cmake).
function(konsivo_folder_of target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES KONSIVO_FOLDER "${folder}")
endfunction()

option(KONSIVO_LINK_CHECK "Link each folder's library alone against what it names" ON)

# The link check: each folder's objects once more as a shared library that links, with
# --no-undefined, only the check libraries of the folders it names (and the others' libraries it
# names), so a call into a folder it does not name is an undefined symbol and the build fails.
# Header-only folders (an INTERFACE library) have nothing to link. The check libraries go to
# <build>/linkcheck and are installed nowhere. When every folder is read, a folder that names one
# at its own layer or above stops the configuration (konsivo_layer_check).
function(konsivo_link_check target)
  get_target_property(deps ${target} LINK_LIBRARIES)
  if(NOT deps)
    set(deps "")
  endif()
  set(links "")
  foreach(dep IN LISTS deps)
    if(NOT dep MATCHES "^konsivo_")
      list(APPEND links ${dep})
      continue()
    endif()
    set(type "")
    if(TARGET ${dep})
      get_target_property(type ${dep} TYPE)
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND links ${dep}_linkcheck)
    endif()
  endforeach()
  add_library(${target}_linkcheck SHARED $<TARGET_OBJECTS:${target}>)
  set_target_properties(${target}_linkcheck PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/linkcheck)
  target_link_libraries(${target}_linkcheck PRIVATE ${links})
  target_link_options(${target}_linkcheck PRIVATE -Wl,--no-undefined)
  set_property(GLOBAL APPEND PROPERTY KONSIVO_MODULES ${target})
  get_property(deferred GLOBAL PROPERTY KONSIVO_LAYER_CHECK_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY KONSIVO_LAYER_CHECK_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL konsivo_layer_check)
  endif()
endfunction()

# Every folder's library names only folders below it (KONSIVO_RANK_<folder>, cmake/Layers.cmake).
function(konsivo_layer_check)
  get_property(modules GLOBAL PROPERTY KONSIVO_MODULES)
  foreach(target IN LISTS modules)
    get_target_property(folder ${target} KONSIVO_FOLDER)
    get_target_property(deps ${target} LINK_LIBRARIES)
    if(NOT deps)
      set(deps "")
    endif()
    foreach(dep IN LISTS deps)
      if(NOT dep MATCHES "^konsivo_")
        continue()
      endif()
      if(NOT TARGET ${dep})
        message(FATAL_ERROR "${target} (${folder}/) names ${dep}, which no folder makes")
      endif()
      get_target_property(dep_folder ${dep} KONSIVO_FOLDER)
      if(NOT dep_folder STREQUAL folder AND
         NOT KONSIVO_RANK_${dep_folder} LESS KONSIVO_RANK_${folder})
        message(FATAL_ERROR "${target} (${folder}/) names ${dep} (${dep_folder}/), which is not "
          "below it in the layer order (cmake/Layers.cmake)")
      endif()
    endforeach()
  endforeach()
endfunction()

# One GoogleTest executable per test folder, every *.cpp in it.
function(konsivo_test_folder name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  konsivo_system_sources(sources ${sources})
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${name} PRIVATE ${ARGN} konsivo_test_support GTest::gtest GTest::gtest_main
    GTest::gmock)
  target_compile_definitions(test_${name} PRIVATE
    KONSIVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    KONSIVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # A case that skips itself (GTEST_SKIP, with its reason in the output) counts as skipped.
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name}
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
