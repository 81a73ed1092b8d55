# Records the release's capture video: the whole intro once round (its
# scroll text and its pages back at their start, as tools/intro_frames
# counts), with sound, by `retrace --record`. Run by the `release` target
# (cmake/release.cmake):
#   cmake -DRETRACE=... -DINTRO_FRAMES=... -DVIDEO=....mp4 -DSIZE=WxH -P make_release_video.cmake
execute_process(COMMAND ${INTRO_FRAMES} OUTPUT_VARIABLE frames OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE failed)
if(failed OR NOT frames MATCHES "^[0-9]+$")
  message(FATAL_ERROR "intro_frames could not count the intro's frames")
endif()
math(EXPR seconds "${frames} * 359200 / 25175000")
message(STATUS "Recording ${VIDEO}: ${frames} frames, ${seconds} s of intro, ${SIZE}")
execute_process(COMMAND ${RETRACE} --frames ${frames} --record-size ${SIZE} --record ${VIDEO} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "retrace --record ${VIDEO} failed")
endif()
