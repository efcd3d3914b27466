# The calendar tool's test runs the built tool.
if(TARGET calendartool OR EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  add_dependencies(${name} calendartool)
  target_compile_definitions(${name} PRIVATE OST_CALENDARTOOL="$<TARGET_FILE:calendartool>")
endif()
# The tool tests run the built pwttool.
if(TARGET pwttool OR EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  add_dependencies(${name} pwttool)
  target_compile_definitions(${name} PRIVATE OST_PWTTOOL="$<TARGET_FILE:pwttool>")
endif()
