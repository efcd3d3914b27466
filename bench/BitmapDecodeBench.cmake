# The decode-and-scale benchmark compares against libvips when it is installed (libvips-dev, found
# through pkg-config); without it only our side is measured. The product never links libvips.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(OST_DECODE_VIPS QUIET IMPORTED_TARGET vips)
endif()
if(OST_DECODE_VIPS_FOUND)
  target_link_libraries(BitmapDecodeBench PRIVATE PkgConfig::OST_DECODE_VIPS)
  target_compile_definitions(BitmapDecodeBench PRIVATE OST_BENCH_HAVE_VIPS)
else()
  message(STATUS "libvips not found: BitmapDecodeBench measures our side only")
endif()
