# The plug-in libraries (".plg") and run-time packages (".so") the plug-in manager's tests load, made
# from the sources in framework/plugins, which are no part of the test program itself.
get_target_property(test_sources ${name} SOURCES)
list(FILTER test_sources EXCLUDE REGEX "/framework/plugins/")
set_property(TARGET ${name} PROPERTY SOURCES ${test_sources})

# One library per variant from Source, named "<variant><Suffix>" in test_plugins and made target
# "<TargetPrefix><variant>"; each variant is its name, then the definitions that choose what it
# exports. Without unique symbols the loader really unloads a library.
function(ost_add_test_plugins source suffix target_prefix compile_options)
  foreach(variant_definitions IN LISTS ARGN)
    set(definitions ${variant_definitions})
    list(POP_FRONT definitions variant)
    set(target ${target_prefix}${variant})
    add_library(${target} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/framework/plugins/${source})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/framework)
    if(definitions)
      target_compile_definitions(${target} PRIVATE ${definitions})
    endif()
    target_compile_options(${target} PRIVATE ${compile_options} $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${variant} SUFFIX ${suffix}
                          LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/test_plugins)
    add_dependencies(${name} ${target})
  endforeach()
endfunction()

# Library plug-ins: only their exports are visible.
ost_add_test_plugins(RecordingPlugin.cpp ".plg" ost_test_plugin_ -fvisibility=hidden
  "full\;PLUGIN_VERSION=2\;PLUGIN_FACTORIES=1\;PLUGIN_LANGUAGE=1\;PLUGIN_QUEUE=1\;PLUGIN_DEINIT=1"
  "version1\;PLUGIN_VERSION=1\;PLUGIN_FACTORIES=1\;PLUGIN_LANGUAGE=1\;PLUGIN_QUEUE=1\;PLUGIN_DEINIT=1"
  "noversion\;PLUGIN_VERSION=0\;PLUGIN_FACTORIES=1\;PLUGIN_LANGUAGE=1\;PLUGIN_QUEUE=1\;PLUGIN_DEINIT=1"
  "bare\;PLUGIN_VERSION=2"
  "some\;PLUGIN_VERSION=2\;PLUGIN_PLUGIN_FACTORY=1\;PLUGIN_QUEUE=1"
  "throws\;PLUGIN_VERSION=2\;PLUGIN_FACTORIES=1\;PLUGIN_THROWS=1")
target_compile_definitions(${name} PRIVATE OST_TEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/test_plugins")

# Run-time packages: shared libraries that link nothing and bind to the framework the test program
# exports (so the program is linked with its symbols exported), with default visibility, so that the
# framework's inline class references bind to the program's too.
set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
ost_add_test_plugins(RegistrarPackage.cpp ".so" ost_test_ ""
  "package\;PACKAGE_NAMES=1"
  "package_unknown\;PACKAGE_NAMES=2"
  "package_throws\;PACKAGE_NAMES=1\;PACKAGE_THROWS=1"
  "package_plain")
