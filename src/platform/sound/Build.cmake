# The audio backend: SDL2 for the device, libsndfile and libopenmpt for decoding (FFmpeg comes through
# ost_av), TagLib for tags; only ost_sound links them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(OST_TAGLIB REQUIRED IMPORTED_TARGET taglib)
pkg_check_modules(OST_OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
pkg_check_modules(OST_AVSOUND REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
target_link_libraries(ost_sound PRIVATE PkgConfig::OST_SDL2 PkgConfig::OST_SNDFILE PkgConfig::OST_TAGLIB PkgConfig::OST_OPENMPT
                      PkgConfig::OST_AVSOUND)
