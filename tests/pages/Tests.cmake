# The tool tests run the built calendartool and pwttool.
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  add_dependencies(${name} calendartool pwttool)
  target_compile_definitions(${name} PRIVATE OST_CALENDARTOOL="$<TARGET_FILE:calendartool>"
                                             OST_PWTTOOL="$<TARGET_FILE:pwttool>")
endif()
# The German hyphenation patterns, as the program carries them.
ost_embed_hyphenation(${name})
