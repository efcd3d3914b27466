# The plug-in libraries the plug-in manager's tests load: one source, a library per variant, named
# "<variant>.plg". They are no part of the test program itself.
get_target_property(test_sources ${name} SOURCES)
list(FILTER test_sources EXCLUDE REGEX "/framework/plugins/")
set_property(TARGET ${name} PROPERTY SOURCES ${test_sources})

# variant, then the definitions that choose its exports
set(ost_test_plugins
  "full\;PLUGIN_VERSION=2\;PLUGIN_FACTORIES=1\;PLUGIN_LANGUAGE=1\;PLUGIN_QUEUE=1\;PLUGIN_DEINIT=1"
  "version1\;PLUGIN_VERSION=1\;PLUGIN_FACTORIES=1\;PLUGIN_LANGUAGE=1\;PLUGIN_QUEUE=1\;PLUGIN_DEINIT=1"
  "noversion\;PLUGIN_VERSION=0\;PLUGIN_FACTORIES=1\;PLUGIN_LANGUAGE=1\;PLUGIN_QUEUE=1\;PLUGIN_DEINIT=1"
  "bare\;PLUGIN_VERSION=2"
  "some\;PLUGIN_VERSION=2\;PLUGIN_PLUGIN_FACTORY=1\;PLUGIN_QUEUE=1"
  "throws\;PLUGIN_VERSION=2\;PLUGIN_FACTORIES=1\;PLUGIN_THROWS=1")
foreach(variant_definitions IN LISTS ost_test_plugins)
  set(definitions ${variant_definitions})
  list(POP_FRONT definitions variant)
  set(target ost_test_plugin_${variant})
  add_library(${target} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/framework/plugins/RecordingPlugin.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/framework)
  target_compile_definitions(${target} PRIVATE ${definitions})
  # Only the exports are visible; without unique symbols the loader really unloads the library.
  target_compile_options(${target} PRIVATE -fvisibility=hidden $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${variant} SUFFIX ".plg"
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/test_plugins)
  add_dependencies(${name} ${target})
endforeach()
target_compile_definitions(${name} PRIVATE OST_TEST_PLUGIN_DIR="${CMAKE_CURRENT_BINARY_DIR}/test_plugins")

# The run-time packages the plug-in manager's tests load: shared libraries that link nothing and bind
# to the framework the test program exports (so the program is linked with its symbols exported).
# Default visibility, so that the framework's inline class references bind to the program's too.
set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
set(ost_test_packages
  "package\;PACKAGE_NAMES=1"
  "package_unknown\;PACKAGE_NAMES=2"
  "package_throws\;PACKAGE_NAMES=1\;PACKAGE_THROWS=1"
  "package_plain")
foreach(variant_definitions IN LISTS ost_test_packages)
  set(definitions ${variant_definitions})
  list(POP_FRONT definitions variant)
  set(target ost_test_${variant})
  add_library(${target} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/framework/plugins/RegistrarPackage.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/framework)
  if(definitions)
    target_compile_definitions(${target} PRIVATE ${definitions})
  endif()
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${variant} SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/test_plugins)
  add_dependencies(${name} ${target})
endforeach()
