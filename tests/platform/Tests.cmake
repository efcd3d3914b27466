# The glyph-source tests compare against FreeType read directly.
target_link_libraries(${name} PRIVATE PkgConfig::OST_FONTS)
# The root-window wallpaper test reads the X server's state back through xcb.
target_link_libraries(${name} PRIVATE PkgConfig::OST_XCB)
