# The window's pixels are read from the X server through its shared-memory extension; without the
# X libraries the benchmark is not built. It starts the built qvstool.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(OST_BENCH_X11 QUIET IMPORTED_TARGET x11 xext)
endif()
if(OST_BENCH_X11_FOUND)
  target_link_libraries(PlayWindowRateBench PRIVATE PkgConfig::OST_BENCH_X11)
else()
  message(STATUS "x11 or xext not found: PlayWindowRateBench is not built")
  set_target_properties(PlayWindowRateBench PROPERTIES EXCLUDE_FROM_ALL TRUE EXCLUDE_FROM_DEFAULT_BUILD TRUE)
endif()
add_dependencies(PlayWindowRateBench qvstool)
target_compile_definitions(PlayWindowRateBench PRIVATE OST_QVSTOOL="$<TARGET_FILE:qvstool>")
