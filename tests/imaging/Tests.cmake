# The vector-text font tests compare against FreeType read directly.
target_link_libraries(${name} PRIVATE PkgConfig::OST_FONTS)
