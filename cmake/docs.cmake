# The tool behind the contact sheets in docs/ (tools/make_contact_sheets.sh):
# a headless run that writes the frames worth looking at.
add_executable(contact_frames ${CMAKE_SOURCE_DIR}/tools/contact_frames.cpp)
target_compile_options(contact_frames PRIVATE ${RETRACE_WARNINGS})
target_link_libraries(contact_frames PRIVATE retrace_host)

# The sheets are drawn from real frames (the picker asks the VGA for pictures).
find_program(RETRACE_MONTAGE montage)
if(RETRACE_TESTS AND RETRACE_MONTAGE)
  add_test(NAME docs.contact_sheets_show_the_intro
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/run/contact_sheets_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(docs.contact_sheets_show_the_intro PROPERTIES LABELS docs TIMEOUT 120)
elseif(RETRACE_TESTS)
  message(STATUS "ImageMagick's montage missing: the contact sheets are not tried")
endif()
