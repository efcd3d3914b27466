# The engine's clipboard on the desktop: Qt 6 GUI, used only inside this library's sources.
if(TARGET ost_slideshow_ui)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  target_link_libraries(ost_slideshow_ui PRIVATE Qt6::Gui)
endif()
