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
# The calendar date frames' and the variables window's tests open them on the toolkit's offscreen
# screen and type into them.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
