# The browser page (src/web, built by `tools/dev web` with emscripten) runs the
# run skeleton with all it links of ours (program, door, emulated PC), as
# `retrace` does: the sources of those targets go into a list the page's build
# reads, so a file or a library added to any of them reaches the page too.
# Imported libraries (AdPlug, SDL) are left out; the page brings its own OPL
# emulator and front end.
function(retrace_collect_targets target out)
  set(found ${${out}})
  if(target IN_LIST found)
    return()
  endif()
  list(APPEND found ${target})
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link ${links})
    if(TARGET ${link})
      get_target_property(imported ${link} IMPORTED)
      if(NOT imported)
        retrace_collect_targets(${link} found)
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(RETRACE_WEB_TARGETS "")
retrace_collect_targets(retrace_session RETRACE_WEB_TARGETS)
# The page's maker checks and writes RETRACE.EXE as the host does.
retrace_collect_targets(retrace_maker RETRACE_WEB_TARGETS)
set(RETRACE_WEB_SOURCE_LIST "")
foreach(target ${RETRACE_WEB_TARGETS})
  list(APPEND RETRACE_WEB_SOURCE_LIST
    "$<PATH:ABSOLUTE_PATH,NORMALIZE,$<TARGET_PROPERTY:${target},SOURCES>,${CMAKE_SOURCE_DIR}>")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/web_sources.cmake
  CONTENT "set(RETRACE_WEB_SOURCES \"${RETRACE_WEB_SOURCE_LIST}\")\n")
