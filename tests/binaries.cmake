# Included from tests/CMakeLists.txt (same directory scope).

# httplib.h includes <chrono>, which does not compile with the CP932 execution charset; the
# fake BBS holds no Japanese literals, so it is built with UTF-8 instead.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/support/fake_bbs.cpp
                            PROPERTIES COMPILE_OPTIONS "-fexec-charset=UTF-8")
# Debian builds cpp-httplib as a shared library; the header only declares it.
find_library(PIO_HTTPLIB_LIB NAMES cpp-httplib REQUIRED)
target_link_libraries(pio_test_support PUBLIC ${PIO_HTTPLIB_LIB})

# The console front end is run as a child process by tests/app/pio_binary_test.cpp.
if(TARGET tests_app AND TARGET pio)
  target_compile_definitions(tests_app PRIVATE PIO_BINARY="$<TARGET_FILE:pio>")
  add_dependencies(tests_app pio)
endif()

# The console front end run as a program: registration subcommands, then the resident loop.
if(TARGET pio)
  add_executable(tests_boards_console ${CMAKE_CURRENT_SOURCE_DIR}/boards/binaries/pio_console_test.cpp)
  target_link_libraries(tests_boards_console PRIVATE pio_test_support GTest::gtest_main)
  target_compile_definitions(tests_boards_console PRIVATE PIO_BINARY_PATH="$<TARGET_FILE:pio>")
  add_dependencies(tests_boards_console pio)
  gtest_discover_tests(tests_boards_console DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()

# A remote CLOSE command shuts the resident program down the normal way.
if(TARGET pio)
  add_executable(tests_patrol_console ${CMAKE_CURRENT_SOURCE_DIR}/patrol/binaries/close_command_test.cpp)
  target_link_libraries(tests_patrol_console PRIVATE pio_test_support GTest::gtest_main)
  target_compile_definitions(tests_patrol_console PRIVATE PIO_BINARY_PATH="$<TARGET_FILE:pio>")
  add_dependencies(tests_patrol_console pio)
  gtest_discover_tests(tests_patrol_console DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()
