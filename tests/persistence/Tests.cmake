# Embedded test data for the resource streams.
ost_embed_resources(${name} RESOURCES
  GREETING TEXT ${CMAKE_CURRENT_SOURCE_DIR}/data/persistence/greeting.txt
  42 RCDATA ${CMAKE_CURRENT_SOURCE_DIR}/data/persistence/greeting.txt)
# The package tool's test runs the built tool.
if(TARGET pkgtool OR EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  add_dependencies(${name} pkgtool)
  target_compile_definitions(${name} PRIVATE OST_PKGTOOL="$<TARGET_FILE:pkgtool>")
endif()
