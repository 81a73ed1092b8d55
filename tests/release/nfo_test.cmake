# The NFO names where the intro's page and source are when RETRACE_HOMEPAGE
# is set, in lines of its own with DOS line ends, and leaves them out when it
# is not; a homepage too long for the NFO's width is refused.
#   cmake -DEXE=RETRACE.EXE -DSOURCE_DIR=... -DWORK=DIR -P nfo_test.cmake
# Whether the file holds `text`, byte for byte (compared as hex: a string
# read as text loses its carriage returns).
function(holds file text result)
  file(READ ${file} bytes HEX)
  string(HEX "${text}" wanted)
  string(FIND "${bytes}" "${wanted}" at)
  # A match must start on a byte, not between its two digits.
  while(at GREATER -1)
    math(EXPR odd "${at} % 2")
    if(NOT odd)
      break()
    endif()
    math(EXPR next "${at} + 1")
    string(SUBSTRING "${bytes}" ${next} -1 rest)
    string(FIND "${rest}" "${wanted}" again)
    if(again LESS 0)
      set(at -1)
    else()
      math(EXPR at "${next} + ${again}")
    endif()
  endwhile()
  if(at GREATER -1)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(pack name homepage result)
  file(REMOVE_RECURSE ${WORK}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -DEXE=${EXE} -DSOURCE_DIR=${SOURCE_DIR} -DSTAGE=${WORK}/${name}
                          -DZIP=${WORK}/${name}.zip -DVERSION=9.9.9 -DDATE=2026-01-02 -DHOMEPAGE=${homepage}
                          -P ${SOURCE_DIR}/dist/make_release_zip.cmake
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  set(${result} ${failed} PARENT_SCOPE)
endfunction()

set(url "https://example.org/retrace")
pack(with ${url} failed)
if(failed)
  message(FATAL_ERROR "the release step failed with a homepage")
endif()
holds(${WORK}/with/RETRACE.NFO
  ".\r\n\r\n  ON THE WEB\r\n\r\n    ${url}\r\n    the intro in a browser, and its source\r\n\r\n  CREDITS\r\n" named)
if(NOT named)
  message(FATAL_ERROR "the NFO does not name ${url} in lines of its own before CREDITS")
endif()

pack(without "" failed)
file(READ ${WORK}/without/RETRACE.NFO nfo)
if(failed OR nfo MATCHES "ON THE WEB|@")
  message(FATAL_ERROR "without a homepage the NFO still has its lines (or an unfilled field):\n${nfo}")
endif()
holds(${WORK}/without/RETRACE.NFO ".\r\n\r\n  CREDITS\r\n" one_blank_line)
if(NOT one_blank_line)
  message(FATAL_ERROR "without a homepage the NFO's CREDITS do not follow one blank line")
endif()

string(REPEAT "x" 80 long)
pack(long "https://example.org/${long}" failed)
if(NOT failed)
  message(FATAL_ERROR "a homepage wider than the NFO was taken")
endif()
message(STATUS "PASS: the NFO names the homepage only when there is one")
