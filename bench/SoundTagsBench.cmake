# TagLib and FFmpeg's libavformat are the peers of the tag benchmark: each reads the same tags itself.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_BENCH_TAGS REQUIRED IMPORTED_TARGET taglib libavformat libavutil)
target_link_libraries(SoundTagsBench PRIVATE PkgConfig::OST_BENCH_TAGS)
