# Windows-only tools, included by the top-level CMakeLists in the cross build.

# The remote control that the Wine end-to-end checks use (a console program).
add_executable(wine-driver ${CMAKE_SOURCE_DIR}/tools/wine-driver/driver.cpp)
set_target_properties(wine-driver PROPERTIES OUTPUT_NAME driver)
target_link_libraries(wine-driver PRIVATE shell32 user32)
target_link_options(wine-driver PRIVATE -static -static-libgcc -static-libstdc++)

# The misbehaving-answer and size-check tables run against WinINet (the Wine suite runs it).
add_executable(http-answers ${CMAKE_SOURCE_DIR}/tests/wine/http_answers.cpp)
set_target_properties(http-answers PROPERTIES OUTPUT_NAME http_answers)
target_include_directories(http-answers PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(http-answers PRIVATE pio_net pio_platform)
target_link_options(http-answers PRIVATE -static -static-libgcc -static-libstdc++)
