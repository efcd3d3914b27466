# The effects benchmark compares against libvips doing the same work; it needs libvips-dev. The frame and
# the mask it applies load the test frame from tests/data and the mask picture from bench/data.
ost_bench_peer(BitmapFXBench vips "" REQUIRED)
target_compile_definitions(BitmapFXBench PRIVATE OST_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                                 OST_BENCH_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
