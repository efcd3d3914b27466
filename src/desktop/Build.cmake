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

# Build-time image tools: tools/<tool>.cpp draws its pictures as PNG files into generated/<folder> (to
# be looked at) and writes generated/<source> that builds them into a program as resources; the object
# library <library> compiles it for the programs that embed them.
function(ost_image_tool tool folder source library comment)
  add_executable(${tool} ${PROJECT_SOURCE_DIR}/tools/${tool}.cpp)
  target_link_libraries(${tool} PRIVATE ost_desktop)
  set(output ${PROJECT_BINARY_DIR}/generated/${source})
  add_custom_command(
    OUTPUT ${output}
    COMMAND $<TARGET_FILE:${tool}> ${PROJECT_BINARY_DIR}/generated/${folder} ${output}
    DEPENDS ${tool}
    COMMENT "${comment}"
    VERBATIM)
  add_library(${library} OBJECT ${output})
  target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()

# The object kinds' glyphs travel inside the program as the PNG resources "<class name>Glyph".
# tools/make_object_glyphs.cpp draws one for every kind the document modules register; a program that
# shows object glyphs takes them with ost_embed_object_glyphs(<target>).
ost_image_tool(make_object_glyphs glyphs ObjectGlyphs.cpp ost_object_glyphs "Drawing the object kinds' glyphs")

function(ost_embed_object_glyphs target)
  # The objects go into the program itself: their registration runs as a static initialiser.
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:ost_object_glyphs>)
endfunction()

# The layout designer's grips, lock and menu images travel inside the programs that open the designer
# as PNG resources under the names the designer looks up, drawn by tools/make_designer_images.cpp; such
# a program takes them with ost_embed_designer_images(<target>).
ost_image_tool(make_designer_images designer DesignerImages.cpp ost_designer_images "Drawing the layout designer's images")

function(ost_embed_designer_images target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:ost_designer_images>)
endfunction()
