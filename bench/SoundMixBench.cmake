# SDL's mixing routine, libsndfile and FFmpeg's libavformat are the peers of the sound benchmark (and
# make its files).
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_BENCH_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OST_BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(SoundMixBench PRIVATE PkgConfig::OST_BENCH_SDL2 PkgConfig::OST_BENCH_SNDFILE)
pkg_check_modules(OST_BENCH_AV REQUIRED IMPORTED_TARGET libavformat libavutil)
target_link_libraries(SoundMixBench PRIVATE PkgConfig::OST_BENCH_AV)
