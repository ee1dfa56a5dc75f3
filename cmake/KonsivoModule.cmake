# A product folder is one static library made of every .cpp file in it, so that adding a file
# needs no edit of a list shared with other folders. The folders it names are the ones below it
# that it really uses: a call into a folder it does not name fails to link.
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
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARGN})
endfunction()

# One GoogleTest executable per test folder, every *.cpp in it.
function(konsivo_test_folder name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  konsivo_system_sources(sources ${sources})
  foreach(left_out ${KONSIVO_TESTS_LEFT_OUT})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${left_out})
  endforeach()
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${name} PRIVATE ${ARGN} konsivo_test_support GTest::gtest GTest::gtest_main
    GTest::gmock)
  target_compile_definitions(test_${name} PRIVATE
    KONSIVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    KONSIVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
endfunction()
