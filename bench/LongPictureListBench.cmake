# The create benchmark starts the built qvstool.
add_dependencies(LongPictureListBench qvstool)
target_compile_definitions(LongPictureListBench PRIVATE OST_QVSTOOL="$<TARGET_FILE:qvstool>")
