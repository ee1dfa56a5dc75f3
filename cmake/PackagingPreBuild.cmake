# Run by cpack after the components are laid out for packaging: the empty program folder CPack
# puts into the library packages' trees (their files live in /usr) is taken out again.
foreach(package libsh1 libsh-dev)
  file(GLOB_RECURSE trees LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/${package}")
  set(opt "${CPACK_TEMPORARY_DIRECTORY}/${package}/opt")
  if(IS_DIRECTORY "${opt}")
    file(GLOB_RECURSE inside "${opt}/*")
    if(inside)
      message(FATAL_ERROR "the ${package} package holds files in /opt: ${inside}")
    endif()
    file(REMOVE_RECURSE "${opt}")
  endif()
endforeach()
