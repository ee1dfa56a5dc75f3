# The include check: every #include "folder/..." in a product folder points to its own folder or
# one below it in the layer order. measure/ and settings/ share a layer and include neither each
# other; libsh/ includes only itself. A product folder names no test code.
#
#   cmake -DSOURCE_DIR=<source tree> -P tests/layers/layers_check.cmake
#
# Prints every wrong include as file:line and fails when there is one.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# Bottom up; folders joined by a comma share a layer.
set(layers
  "platform"
  "raster"
  "files"
  "link"
  "form"
  "run"
  "display"
  "measure,settings"
  "records"
  "history"
  "publish"
  "window"
  "ui"
  "app"
  "tools")

set(rank 0)
set(folders "")
foreach(layer IN LISTS layers)
  string(REPLACE "," ";" layer_folders "${layer}")
  foreach(folder IN LISTS layer_folders)
    set(rank_${folder} ${rank})
    list(APPEND folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
# libsh/ stands alone: it includes none of ours, and the plant link and everything above it may
# use it (it ranks with files/, which must not).
set(rank_libsh ${rank_files})

set(faults 0)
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
  message(FATAL_ERROR "${faults} include(s) against the layer order")
endif()
message(STATUS "Every include points down the layer order")
