# The effects benchmark compares against libvips doing the same work; it is built only when libvips is
# installed (libvips-dev). The product never links it. The frame and the mask it applies load the
# test frame from tests/data and the mask picture from bench/data.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(OST_FX_VIPS QUIET IMPORTED_TARGET vips)
endif()
if(OST_FX_VIPS_FOUND)
  target_link_libraries(BitmapFXBench PRIVATE PkgConfig::OST_FX_VIPS ost_effects)
  target_compile_definitions(BitmapFXBench PRIVATE OST_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                                   OST_BENCH_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
else()
  message(STATUS "libvips not found: BitmapFXBench is not built")
  set_target_properties(BitmapFXBench PROPERTIES EXCLUDE_FROM_ALL TRUE EXCLUDE_FROM_DEFAULT_BUILD TRUE)
endif()
