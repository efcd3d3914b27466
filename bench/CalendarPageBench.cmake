# The sample project and its picture list are made by pwttool and qvstool at start-up.
add_dependencies(CalendarPageBench pwttool qvstool)
# The Pillow page, the peer, is a Python script run from the source tree.
target_compile_definitions(CalendarPageBench PRIVATE OST_PWTTOOL="$<TARGET_FILE:pwttool>"
                                                     OST_QVSTOOL="$<TARGET_FILE:qvstool>"
                                                     OST_PILLOW_PAGE="${CMAKE_CURRENT_SOURCE_DIR}/pillow_page.py")
