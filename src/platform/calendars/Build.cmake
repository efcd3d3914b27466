# The desktop's calendar store (evolution-data-server's libecal and libebook, with libical-glib) is
# read by a module of its own, loaded on first use by CreateDesktopCalendarStore
# (platform/CalendarStore.cpp): the store's client libraries and what they bring are then never
# loaded by a program start that has no dynamic calendar to refresh. The module lies in the build
# tree's top folder, beside the program; test and tool programs one folder below find it there.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_EDS REQUIRED IMPORTED_TARGET libecal-2.0 libebook-1.2)
file(GLOB OST_CALENDAR_STORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/calendars/*.cpp)
add_library(ost_calendar_store MODULE ${OST_CALENDAR_STORE_SOURCES})
target_include_directories(ost_calendar_store PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(ost_calendar_store PRIVATE PkgConfig::OST_EDS)
set_target_properties(ost_calendar_store PROPERTIES PREFIX "" OUTPUT_NAME "ost-calendar-store" SUFFIX ".so"
                                                    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                                                    CXX_VISIBILITY_PRESET hidden)
