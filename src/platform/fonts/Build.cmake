# The glyph source of the platform layer reads font outlines with FreeType and finds font files
# through fontconfig.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_FONTS REQUIRED IMPORTED_TARGET freetype2 fontconfig)
target_link_libraries(ost_fonts PRIVATE PkgConfig::OST_FONTS)
