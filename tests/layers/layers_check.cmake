# The include check: every #include "folder/..." in a product folder points to its own folder or
# one below it in the layer order (cmake/Layers.cmake, the order the build takes). Folders that
# share a layer (measure/ and settings/) include neither each other; libsh/ includes only itself.
# A product folder names no test code. ARCHITECTURE.md's table of the layers says the same order.
#
#   cmake -DSOURCE_DIR=<source tree> -P tests/layers/layers_check.cmake
#
# Prints every wrong include as file:line and fails when there is one.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The layer order, the one the build takes.
include(${SOURCE_DIR}/cmake/Layers.cmake)
set(folders ${KONSIVO_FOLDERS})
foreach(folder IN LISTS folders)
  set(rank_${folder} ${KONSIVO_RANK_${folder}})
endforeach()

# ARCHITECTURE.md's table of the layers must say the same: its rows "| N | `folder/` | ... |"
# bottom up, N the folder's layer (libsh/'s row, "–", aside).
set(faults 0)
file(STRINGS "${SOURCE_DIR}/ARCHITECTURE.md" rows REGEX "^\\| [0-9]+ \\| `[a-z_0-9]+/` \\|")
set(documented "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\| ([0-9]+) \\| `([a-z_0-9]+)/`" match "${row}")
  set(number ${CMAKE_MATCH_1})
  set(folder ${CMAKE_MATCH_2})
  list(APPEND documented ${folder})
  if(NOT DEFINED rank_${folder})
    message(STATUS "ARCHITECTURE.md: ${folder}/ is no layer of cmake/Layers.cmake")
    math(EXPR faults "${faults} + 1")
  elseif(NOT number EQUAL rank_${folder})
    message(STATUS "ARCHITECTURE.md: ${folder}/ is layer ${number}, cmake/Layers.cmake ranks it ${rank_${folder}}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(NOT documented STREQUAL folders)
  message(STATUS "ARCHITECTURE.md lists the layers ${documented}; cmake/Layers.cmake ${folders}")
  math(EXPR faults "${faults} + 1")
endif()

# libsh/ stands alone: it includes none of ours, and the plant link and everything above it may
# use it (it ranks with files/, which must not).
set(rank_libsh ${rank_files})

foreach(includer IN LISTS folders ITEMS libsh)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${includer}/*.h" "${SOURCE_DIR}/${includer}/*.c"
    "${SOURCE_DIR}/${includer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      set(wrong "")
      if(NOT target MATCHES "^([^/]+)/")
        set(wrong "includes a header by no folder")
      else()
        set(folder "${CMAKE_MATCH_1}")
        if(folder STREQUAL includer)
          # its own
        elseif(includer STREQUAL "libsh")
          set(wrong "libsh/ includes nothing of the program's")
        elseif(NOT DEFINED rank_${folder})
          set(wrong "${folder}/ is no product folder")
        elseif(rank_${folder} GREATER rank_${includer})
          set(wrong "${folder}/ lies above ${includer}/")
        elseif(rank_${folder} EQUAL rank_${includer})
          set(wrong "${folder}/ and ${includer}/ are siblings")
        endif()
      endif()
      if(wrong)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        message(STATUS "${shown}:${number}: #include \"${target}\": ${wrong}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) or table rows against the layer order")
endif()
message(STATUS "Every include points down the layer order, and ARCHITECTURE.md's table has it")
