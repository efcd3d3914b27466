# iCalendar files are read with Debian's libical; only ost_platform links it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_LIBICAL REQUIRED IMPORTED_TARGET libical)
target_link_libraries(ost_platform PRIVATE PkgConfig::OST_LIBICAL)
