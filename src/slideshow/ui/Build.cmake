# The engine's clipboard, the property frames of text objects and effects and the layout designer's
# window on the desktop: Qt 6 GUI and Widgets, used only inside this library's sources.
if(TARGET ost_slideshow_ui)
  find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)
  target_link_libraries(ost_slideshow_ui PRIVATE Qt6::Gui Qt6::Widgets)
endif()
