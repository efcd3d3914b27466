# The tool tests run the built calendartool and pwttool, and qvstool for picture lists.
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  add_dependencies(${name} calendartool pwttool qvstool)
  target_compile_definitions(${name} PRIVATE OST_CALENDARTOOL="$<TARGET_FILE:calendartool>"
                                             OST_PWTTOOL="$<TARGET_FILE:pwttool>"
                                             OST_QVSTOOL="$<TARGET_FILE:qvstool>")
endif()
# The German hyphenation patterns, as the program carries them.
ost_embed_hyphenation(${name})
target_compile_definitions(${name} PRIVATE OST_TOOLS_DIR="${PROJECT_SOURCE_DIR}/tools"
                                           OST_HYPHEN_PATTERNS_FILE="${OST_HYPHEN_PATTERNS}")
