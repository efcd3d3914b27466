# The helper for embedding data files into a
# program (ost_embed_resources) is made available to every later CMake file from here.
include(${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake)
# XML property files are read with Debian's tinyxml2 (entities unexpanded, no external definitions,
# a nesting limit); only ost_persistence links it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
target_link_libraries(ost_persistence PRIVATE PkgConfig::OST_TINYXML2)
# The EXIF tag table takes the tags it does not list itself from libexif's own table; only
# ost_metadata links it.
pkg_check_modules(OST_LIBEXIF REQUIRED IMPORTED_TARGET libexif)
target_link_libraries(ost_metadata PRIVATE PkgConfig::OST_LIBEXIF)
