# The tray program's windowing toolkit: Qt 6 Widgets, used only inside this library's sources.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(ost_platform_ui PRIVATE Qt6::Widgets)
