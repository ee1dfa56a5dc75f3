# A product folder is one static library made of every .cpp file in it, so that adding a file
# needs no edit of a list shared with other folders. The folders it names are the ones below it
# that it really uses: a call into a folder it does not name fails to link.
function(konsivo_module target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARGN})
endfunction()

# One GoogleTest executable per test folder, every *.cpp in it.
function(konsivo_test_folder name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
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
