# FFmpeg's libraries are the peer of the video still benchmark: they decode and scale the same frame
# themselves. The product reaches them only through its sound module.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_BENCH_STILL_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
target_link_libraries(VideoStillBench PRIVATE PkgConfig::OST_BENCH_STILL_AV)
