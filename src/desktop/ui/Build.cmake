# The desktop program's settings frames and dialog: Qt 6 Widgets, used only inside this library's sources.
if(TARGET ost_desktop_ui)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  target_link_libraries(ost_desktop_ui PRIVATE Qt6::Widgets)
endif()
