# The glyph-source tests compare against FreeType read directly.
target_link_libraries(${name} PRIVATE PkgConfig::OST_FONTS)
# The root-window wallpaper test reads the X server's state back through xcb.
target_link_libraries(${name} PRIVATE PkgConfig::OST_XCB)
# The toolkit layer's tests open its dialogs on the offscreen screen and press their buttons.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${name} PRIVATE Qt6::Widgets)
