# The widgets' tests open them on the toolkit's offscreen screen and type into them.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
