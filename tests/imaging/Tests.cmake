# The vector-text font tests compare against FreeType read directly.
target_link_libraries(${name} PRIVATE PkgConfig::OST_FONTS)
# The picture tool's test runs the built tool.
if(TARGET imgtool OR EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  add_dependencies(${name} imgtool)
  target_compile_definitions(${name} PRIVATE OST_IMGTOOL="$<TARGET_FILE:imgtool>")
endif()
