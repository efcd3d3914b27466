# The document tool's tests run the built tool; the full-disk test runs every tool that writes a file.
if(TARGET qvstool OR EXISTS ${PROJECT_SOURCE_DIR}/tools/qvstool.cpp)
  add_dependencies(${name} qvstool pkgtool pwttool imgtool calendartool)
  target_compile_definitions(${name} PRIVATE OST_QVSTOOL="$<TARGET_FILE:qvstool>" OST_PKGTOOL="$<TARGET_FILE:pkgtool>"
                                             OST_PWTTOOL="$<TARGET_FILE:pwttool>" OST_IMGTOOL="$<TARGET_FILE:imgtool>"
                                             OST_CALENDARTOOL="$<TARGET_FILE:calendartool>")
endif()
# The clipboard's tests start the toolkit in helper processes of this program; the property frames'
# tests open the frames on the toolkit's offscreen screen.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets Test)
target_link_libraries(${name} PRIVATE Qt6::Gui Qt6::Widgets Qt6::Test)
# The video still's tests convert a clip with the picture tool.
if(TARGET imgtool OR EXISTS ${PROJECT_SOURCE_DIR}/tools/imgtool.cpp)
  add_dependencies(${name} imgtool)
  target_compile_definitions(${name} PRIVATE OST_IMGTOOL="$<TARGET_FILE:imgtool>")
endif()
# The window player's tests grab its window many times a second through xcb.
target_link_libraries(${name} PRIVATE PkgConfig::OST_XCB)
