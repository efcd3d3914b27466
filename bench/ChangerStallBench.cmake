# The sample project and its picture list are made by pwttool and qvstool at start-up.
add_dependencies(ChangerStallBench pwttool qvstool)
target_compile_definitions(ChangerStallBench PRIVATE OST_PWTTOOL="$<TARGET_FILE:pwttool>"
                                                     OST_QVSTOOL="$<TARGET_FILE:qvstool>")
