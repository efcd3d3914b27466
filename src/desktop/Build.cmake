# The about dialog's logos travel inside the program as the JPEG resources "DesktopSplashLogo_German"
# and "DesktopSplashLogo_Intl". tools/make_logos.cpp draws them with the program's own vector text and
# encoder at build time; a program that shows the about dialog embeds them with ost_embed_logos(<target>).
add_executable(make_logos ${PROJECT_SOURCE_DIR}/tools/make_logos.cpp)
target_link_libraries(make_logos PRIVATE ost_desktop)
set(OST_LOGO_GERMAN ${PROJECT_BINARY_DIR}/generated/DesktopSplashLogo_German.jpg)
set(OST_LOGO_INTL ${PROJECT_BINARY_DIR}/generated/DesktopSplashLogo_Intl.jpg)
add_custom_command(
  OUTPUT ${OST_LOGO_GERMAN} ${OST_LOGO_INTL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND $<TARGET_FILE:make_logos> ${OST_LOGO_GERMAN} ${OST_LOGO_INTL}
  DEPENDS make_logos
  COMMENT "Drawing the about dialog's logos"
  VERBATIM)
add_custom_target(ost_logos DEPENDS ${OST_LOGO_GERMAN} ${OST_LOGO_INTL})

function(ost_embed_logos target)
  add_dependencies(${target} ost_logos)
  # Made by the build: the embedding need not find them at configure time.
  set_source_files_properties(${OST_LOGO_GERMAN} ${OST_LOGO_INTL} PROPERTIES GENERATED TRUE)
  ost_embed_resources(${target} RESOURCES DesktopSplashLogo_German RCDATA ${OST_LOGO_GERMAN}
                                          DesktopSplashLogo_Intl RCDATA ${OST_LOGO_INTL})
endfunction()
