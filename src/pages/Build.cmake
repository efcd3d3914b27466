# The German hyphenation patterns the calendar grid breaks event texts with travel inside the program
# as the resource "HyphenLibGerman". tools/make_hyphen_patterns.py writes it into the build folder from
# Debian's German patterns (package hyphen-de); CMake runs it again when the generator or the patterns
# change. A program that hyphenates embeds it with ost_embed_hyphenation(<target>).
set(OST_HYPHEN_PATTERNS /usr/share/hyphen/hyph_de_DE.dic CACHE FILEPATH
    "German hyphenation dictionary (new orthography) the pattern resource is made from")
if(NOT EXISTS ${OST_HYPHEN_PATTERNS})
  message(FATAL_ERROR "${OST_HYPHEN_PATTERNS} is missing: install the Debian package hyphen-de")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(OST_HYPHEN_RESOURCE ${PROJECT_BINARY_DIR}/generated/HyphenLibGerman.bin)
set(OST_HYPHEN_GENERATOR ${PROJECT_SOURCE_DIR}/tools/make_hyphen_patterns.py)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${OST_HYPHEN_GENERATOR} ${OST_HYPHEN_PATTERNS})
if(NOT EXISTS ${OST_HYPHEN_RESOURCE} OR ${OST_HYPHEN_GENERATOR} IS_NEWER_THAN ${OST_HYPHEN_RESOURCE}
   OR ${OST_HYPHEN_PATTERNS} IS_NEWER_THAN ${OST_HYPHEN_RESOURCE})
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/generated)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${OST_HYPHEN_GENERATOR} ${OST_HYPHEN_PATTERNS} ${OST_HYPHEN_RESOURCE}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "making the hyphenation pattern resource failed")
  endif()
endif()

function(ost_embed_hyphenation target)
  ost_embed_resources(${target} RESOURCES HyphenLibGerman RCDATA ${OST_HYPHEN_RESOURCE})
endfunction()
