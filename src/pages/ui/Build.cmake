# The page templates' widgets: Qt 6 Widgets, used only inside this library's sources (its headers name
# toolkit classes only by forward declaration).
if(TARGET ost_pages_ui)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  target_link_libraries(ost_pages_ui PRIVATE Qt6::Widgets)
endif()
