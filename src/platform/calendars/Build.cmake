# The desktop's calendar store is read through its own client libraries (evolution-data-server's
# libecal and libebook, with libical-glib); only ost_calendars links them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_EDS REQUIRED IMPORTED_TARGET libecal-2.0 libebook-1.2)
target_link_libraries(ost_calendars PRIVATE PkgConfig::OST_EDS)
