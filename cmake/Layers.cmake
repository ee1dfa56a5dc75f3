# The product folders bottom up, the one list of the layer order: the top CMakeLists adds them in
# this order, the link check (KonsivoModule.cmake) and the include check
# (tests/layers/layers_check.cmake) rank them by it, and the include check holds ARCHITECTURE.md's
# table to it. Folders joined by a comma share a layer and use neither each other. libsh/ stands
# alone beside them: it uses none of ours, and link/ and everything above may use it.
set(KONSIVO_LAYERS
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
  "ui,ui_win32"
  "app"
  "tools")

# KONSIVO_FOLDERS: every folder in order; KONSIVO_RANK_<folder>: its layer's number from 0.
set(KONSIVO_FOLDERS "")
set(_rank 0)
foreach(_layer IN LISTS KONSIVO_LAYERS)
  string(REPLACE "," ";" _layer_folders "${_layer}")
  foreach(_folder IN LISTS _layer_folders)
    set(KONSIVO_RANK_${_folder} ${_rank})
    list(APPEND KONSIVO_FOLDERS ${_folder})
  endforeach()
  math(EXPR _rank "${_rank} + 1")
endforeach()
unset(_rank)
unset(_layer)
unset(_layer_folders)
unset(_folder)
