# What every asset generator shares; read before the assets_*.cmake files
# that use it.
#
# retrace_asset_generator(TOOL [CHECK SOURCE ASSET])
#   builds tools/TOOL.cpp; with CHECK, adds the test assets.<ASSET's name>_regenerates,
#   which runs `TOOL --check SOURCE ASSET` (paths under assets/) and fails
#   unless regenerating gives the committed bytes.
function(retrace_asset_generator tool)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "CHECK")
  add_executable(${tool} ${CMAKE_SOURCE_DIR}/tools/${tool}.cpp)
  target_compile_options(${tool} PRIVATE ${RETRACE_WARNINGS})
  if(ARG_CHECK AND RETRACE_TESTS)
    list(GET ARG_CHECK 0 source)
    list(GET ARG_CHECK 1 asset)
    get_filename_component(name ${asset} NAME_WE)
    add_test(NAME assets.${name}_regenerates
      COMMAND ${tool} --check ${CMAKE_SOURCE_DIR}/assets/${source} ${CMAKE_SOURCE_DIR}/assets/${asset})
    set_tests_properties(assets.${name}_regenerates PROPERTIES LABELS assets)
  endif()
endfunction()
