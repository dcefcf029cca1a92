# Windows-only tools, included by the top-level CMakeLists in the cross build.

# The remote control that the Wine end-to-end checks use (a console program).
add_executable(wine-driver ${CMAKE_SOURCE_DIR}/tools/wine-driver/driver.cpp)
set_target_properties(wine-driver PROPERTIES OUTPUT_NAME driver)
target_link_libraries(wine-driver PRIVATE shell32 user32)
target_link_options(wine-driver PRIVATE -static -static-libgcc -static-libstdc++)
