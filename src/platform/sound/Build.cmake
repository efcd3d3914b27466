# The sound backend is a module of the program, "ost-sound.so", loaded on first use (SoundModule.h):
# SDL2 for the device, libsndfile, libopenmpt and FFmpeg for decoding, TagLib for tags and FFmpeg for
# video stills (platform/av) are linked only into it, so a run that plays no sound and shows no video
# never maps them. The programs link ost_sound: the forwarders into the module and the result texts.
# Like the calendar store's module it lies in the build tree's top folder, beside the program; test
# and tool programs one folder below find it there.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# libogg and libvorbis beside it: an Ogg Vorbis file's header packets are read and its decoder set up
# before libsndfile gets the file (SoundDecoder.cpp, CheckVorbisHeaders).
pkg_check_modules(OST_VORBIS REQUIRED IMPORTED_TARGET vorbis ogg)
pkg_check_modules(OST_TAGLIB REQUIRED IMPORTED_TARGET taglib)
pkg_check_modules(OST_OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
pkg_check_modules(OST_AV REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libswscale libavutil)

set(OST_SOUND_FORWARDERS ${PROJECT_SOURCE_DIR}/src/platform/sound/SoundModule.cpp
                         ${PROJECT_SOURCE_DIR}/src/platform/sound/SoundResultText.cpp)
file(GLOB OST_SOUND_MODULE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/sound/*.cpp
     ${PROJECT_SOURCE_DIR}/src/platform/av/*.cpp)
list(REMOVE_ITEM OST_SOUND_MODULE_SOURCES ${OST_SOUND_FORWARDERS})
set_property(TARGET ost_sound PROPERTY SOURCES ${OST_SOUND_FORWARDERS})

add_library(ost_sound_module MODULE ${OST_SOUND_MODULE_SOURCES})
target_include_directories(ost_sound_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(ost_sound_module PRIVATE PkgConfig::OST_SDL2 PkgConfig::OST_SNDFILE PkgConfig::OST_VORBIS
                                               PkgConfig::OST_TAGLIB PkgConfig::OST_OPENMPT PkgConfig::OST_AV
                                               Threads::Threads)
# Every symbol but the table's one function stays inside the module; an undefined one fails the link,
# not the first sound (not in the fuzz tree, where clang leaves the sanitizers' runtime to the program).
if(NOT OST_FUZZ)
  target_link_options(ost_sound_module PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(ost_sound_module PROPERTIES PREFIX "" OUTPUT_NAME "ost-sound" SUFFIX ".so"
                                                  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                                                  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# Whatever links the forwarders finds the module built.
add_dependencies(ost_sound ost_sound_module)
