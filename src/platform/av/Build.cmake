# FFmpeg's libraries: only ost_av links them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libswscale libavutil)
target_link_libraries(ost_av PRIVATE PkgConfig::OST_AV)
