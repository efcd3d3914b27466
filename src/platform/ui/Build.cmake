# The tray program's windowing toolkit: Qt 6 Widgets, used only inside this library's sources.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(ost_platform_ui PRIVATE Qt6::Widgets)
# Whether the X display answers is asked through xcb before the toolkit is started.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_UI_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(ost_platform_ui PRIVATE PkgConfig::OST_UI_XCB)
