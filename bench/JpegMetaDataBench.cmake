# The metadata benchmark compares against libexif when it is installed (libexif-dev, found through
# pkg-config); without it only our side is measured. The product never links libexif.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(OST_METADATA_LIBEXIF QUIET IMPORTED_TARGET libexif)
endif()
if(OST_METADATA_LIBEXIF_FOUND)
  target_link_libraries(JpegMetaDataBench PRIVATE PkgConfig::OST_METADATA_LIBEXIF)
  target_compile_definitions(JpegMetaDataBench PRIVATE OST_BENCH_HAVE_LIBEXIF)
else()
  message(STATUS "libexif not found: JpegMetaDataBench measures our side only")
endif()
