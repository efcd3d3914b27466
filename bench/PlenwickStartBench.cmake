# The program file with its default package, the root window's events through xcb, and one of the
# photographs of the default package for the reference program.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OST_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(PlenwickStartBench PRIVATE PkgConfig::OST_BENCH_XCB)
add_dependencies(PlenwickStartBench plenwick)
target_compile_definitions(PlenwickStartBench PRIVATE OST_PLENWICK="${CMAKE_BINARY_DIR}/plenwick"
                                                      OST_REFERENCE_PHOTO="/usr/share/backgrounds/mate/nature/Wood.jpg")
