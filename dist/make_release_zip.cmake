# Makes retrace.zip as intros are released: RETRACE.EXE, FILE_ID.DIZ and
# RETRACE.NFO, the texts with DOS line ends and the facts of this build
# filled in.  Run by the `release` target (cmake/release.cmake):
#   cmake -DEXE=... -DSOURCE_DIR=... -DSTAGE=... -DZIP=... -DVERSION=... -DDATE=... [-DHOMEPAGE=URL]
#         -P make_release_zip.cmake
# With a HOMEPAGE (RETRACE_HOMEPAGE), the NFO says where the intro's web page
# and its source are; without one it leaves that part out.

# The little-endian 16-bit word at byte `offset` of the hex dump `hex`.
function(mz_word hex offset out)
  math(EXPR at "${offset} * 2")
  string(SUBSTRING "${hex}" ${at} 2 low)
  math(EXPR at "${at} + 2")
  string(SUBSTRING "${hex}" ${at} 2 high)
  math(EXPR value "0x${high}${low}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

file(READ ${EXE} header LIMIT 14 HEX)
mz_word("${header}" 0 signature)
if(NOT signature EQUAL 23117)  # "MZ"
  message(FATAL_ERROR "${EXE} is no MZ executable")
endif()
mz_word("${header}" 2 last_page_bytes)
mz_word("${header}" 4 pages)
mz_word("${header}" 8 header_paragraphs)
mz_word("${header}" 10 min_paragraphs)
if(last_page_bytes EQUAL 0)
  set(last_page_bytes 512)
endif()
# DOS loads the image after the 256-byte program segment prefix and adds the
# header's minimum allocation (bss and stack) behind it.
math(EXPR image_bytes "(${pages} - 1) * 512 + ${last_page_bytes} - ${header_paragraphs} * 16")
math(EXPR memory_kb "(256 + ${image_bytes} + ${min_paragraphs} * 16 + 1023) / 1024")
file(SIZE ${EXE} exe_bytes)
math(EXPR exe_kb "(${exe_bytes} + 1023) / 1024")

set(PROJECT_VERSION ${VERSION})
set(RETRACE_RELEASE_DATE ${DATE})
set(RETRACE_EXE_KB ${exe_kb})
set(RETRACE_EXE_MEMORY_KB ${memory_kb})
# The widest line an NFO viewer shows whole.
set(nfo_columns 74)
if(HOMEPAGE)
  # configure_file gives the template its DOS line ends, not a value: these
  # lines bring their own.
  set(RETRACE_NFO_WHERE "  ON THE WEB\r\n\r\n    ${HOMEPAGE}\r\n    the intro in a browser, and its source\r\n\r\n")
  string(LENGTH "    ${HOMEPAGE}" width)
  if(width GREATER nfo_columns)
    message(FATAL_ERROR "RETRACE_HOMEPAGE is too long for the NFO: ${width} columns with its indent, at most ${nfo_columns}")
  endif()
else()
  set(RETRACE_NFO_WHERE "")
endif()
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
foreach(text FILE_ID.DIZ RETRACE.NFO)
  configure_file(${SOURCE_DIR}/dist/${text} ${STAGE}/${text} @ONLY NEWLINE_STYLE DOS)
endforeach()
file(COPY_FILE ${EXE} ${STAGE}/RETRACE.EXE)

# The release date as every file's time, so the same build gives the same zip.
file(REMOVE ${ZIP})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip --mtime=${DATE}
          FILE_ID.DIZ RETRACE.NFO RETRACE.EXE
  WORKING_DIRECTORY ${STAGE}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${ZIP}")
endif()
