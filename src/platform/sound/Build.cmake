# The audio backend: SDL2 for the device, libsndfile for decoding, TagLib for tags; only ost_sound
# links them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(OST_TAGLIB REQUIRED IMPORTED_TARGET taglib)
target_link_libraries(ost_sound PRIVATE PkgConfig::OST_SDL2 PkgConfig::OST_SNDFILE PkgConfig::OST_TAGLIB)
