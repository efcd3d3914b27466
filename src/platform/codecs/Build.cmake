# Picture codecs of src/platform/codecs: Debian's libjpeg-turbo, libpng, libtiff, giflib and OpenJPEG;
# stb_image is compiled from Debian's header in StbImage.cpp.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_PICTURE_LIBS REQUIRED IMPORTED_TARGET libjpeg libpng libtiff-4 libopenjp2 zlib)
find_package(GIF REQUIRED)
target_link_libraries(ost_codecs PRIVATE PkgConfig::OST_PICTURE_LIBS GIF::GIF)
# Third-party reader compiled in our tree: its warnings are not ours to fix.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/codecs/StbImage.cpp PROPERTIES COMPILE_OPTIONS "-w")
