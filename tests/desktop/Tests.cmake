# The end-to-end wallpaper test makes its project and picture list with pwttool and qvstool and
# compares the wallpaper with pwttool's rendering of the same page; the program tests pack documents
# into a copy of the program with pkgtool; the file tests and the tools' language test run every tool.
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt)
  add_dependencies(${name} pwttool qvstool pkgtool imgtool calendartool)
  target_compile_definitions(${name} PRIVATE OST_PWTTOOL="$<TARGET_FILE:pwttool>" OST_QVSTOOL="$<TARGET_FILE:qvstool>"
                                             OST_PKGTOOL="$<TARGET_FILE:pkgtool>" OST_IMGTOOL="$<TARGET_FILE:imgtool>"
                                             OST_CALENDARTOOL="$<TARGET_FILE:calendartool>")
endif()
# The German hyphenation patterns, as the program carries them (calendar texts break with them).
ost_embed_hyphenation(${name})
# The about dialog's logos, as the program carries them.
ost_embed_logos(${name})
# The settings frames' tests open them on the toolkit's offscreen screen and type into them.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
# The object kinds' glyphs, as the program carries them.
ost_embed_object_glyphs(${name})
# A plug-in library that takes the command line, for the start-up's hand-over of switch "p".
if(TARGET ost_test_plugin_full)
  add_dependencies(${name} ost_test_plugin_full)
  target_compile_definitions(${name} PRIVATE OST_TEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/test_plugins")
endif()
# The end-to-end tests read the texts of the program's windows through the desktop's accessibility
# bus, with a reader of their own over the bus library (left out, and those tests skipped, without it).
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(OST_DBUS IMPORTED_TARGET dbus-1)
endif()
if(OST_DBUS_FOUND)
  add_executable(accessible_texts ${CMAKE_CURRENT_SOURCE_DIR}/accessible/AccessibleTexts.cpp)
  target_link_libraries(accessible_texts PRIVATE PkgConfig::OST_DBUS)
  add_dependencies(${name} accessible_texts)
  target_compile_definitions(${name} PRIVATE OST_ACCESSIBLE_TEXTS="$<TARGET_FILE:accessible_texts>")
endif()
