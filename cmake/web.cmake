# The browser page (src/web, built by `tools/dev web` with emscripten) runs the
# same program, emulated PC and run skeleton as `retrace`: the sources of those
# targets, as defined above, go into a list the page's build reads, so a file
# added to any of them reaches the page too.
set(RETRACE_WEB_TARGETS retrace_program retrace_pc retrace_session)
set(RETRACE_WEB_SOURCE_LIST "")
foreach(target ${RETRACE_WEB_TARGETS})
  list(APPEND RETRACE_WEB_SOURCE_LIST
    "$<PATH:ABSOLUTE_PATH,NORMALIZE,$<TARGET_PROPERTY:${target},SOURCES>,${CMAKE_SOURCE_DIR}>")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/web_sources.cmake
  CONTENT "set(RETRACE_WEB_SOURCES \"${RETRACE_WEB_SOURCE_LIST}\")\n")
