# The tool behind the contact sheets in docs/ (tools/make_contact_sheets.sh):
# a headless run that writes the frames worth looking at.
add_executable(contact_frames ${CMAKE_SOURCE_DIR}/tools/contact_frames.cpp)
target_compile_options(contact_frames PRIVATE ${RETRACE_WARNINGS})
target_link_libraries(contact_frames PRIVATE retrace_host)
