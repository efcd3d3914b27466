# The root-window wallpaper setter talks to the X server through xcb.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(ost_platform_desktop PRIVATE PkgConfig::OST_XCB)
