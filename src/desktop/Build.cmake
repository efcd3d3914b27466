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

# The object kinds' glyphs travel inside the program as the PNG resources "<class name>Glyph".
# tools/make_object_glyphs.cpp draws one for every kind the document modules register and writes the
# source that builds them in; a program that shows object glyphs takes it with
# ost_embed_object_glyphs(<target>).
add_executable(make_object_glyphs ${PROJECT_SOURCE_DIR}/tools/make_object_glyphs.cpp)
target_link_libraries(make_object_glyphs PRIVATE ost_desktop)
set(OST_OBJECT_GLYPHS_SOURCE ${PROJECT_BINARY_DIR}/generated/ObjectGlyphs.cpp)
add_custom_command(
  OUTPUT ${OST_OBJECT_GLYPHS_SOURCE}
  COMMAND $<TARGET_FILE:make_object_glyphs> ${PROJECT_BINARY_DIR}/generated/glyphs ${OST_OBJECT_GLYPHS_SOURCE}
  DEPENDS make_object_glyphs
  COMMENT "Drawing the object kinds' glyphs"
  VERBATIM)
add_library(ost_object_glyphs OBJECT ${OST_OBJECT_GLYPHS_SOURCE})
target_include_directories(ost_object_glyphs PRIVATE ${PROJECT_SOURCE_DIR}/src)

function(ost_embed_object_glyphs target)
  # The objects go into the program itself: their registration runs as a static initialiser.
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:ost_object_glyphs>)
endfunction()
