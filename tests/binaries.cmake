# Included from tests/CMakeLists.txt (same directory scope).

# httplib.h includes <chrono>, which does not compile with the CP932 execution charset; the
# fake BBS and the nginx starter hold no Japanese literals, so they are built with UTF-8.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/support/fake_bbs.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/support/nginx_server.cpp
                            PROPERTIES COMPILE_OPTIONS "-fexec-charset=UTF-8")
# Debian builds cpp-httplib as a shared library; the header only declares it.
find_library(PIO_HTTPLIB_LIB NAMES cpp-httplib REQUIRED)
target_link_libraries(pio_test_support PUBLIC ${PIO_HTTPLIB_LIB})

# The console front end is run as a child process by tests/app/pio_binary_test.cpp.
if(TARGET tests_app AND TARGET pio)
  target_compile_definitions(tests_app PRIVATE PIO_BINARY="$<TARGET_FILE:pio>")
  add_dependencies(tests_app pio)
endif()

# Suites that run the console front end as a program: registration subcommands and the
# resident loop (boards), a remote CLOSE command shutting it down the normal way and hard
# kills during the patrol (patrol), one resident per folder with every subcommand handed to it
# (console), the visit watched while it runs (console), repeated kills and a restart (store), the resident against a hostile server (net), the
# search handed to a resident and a kill during its first build (search).
if(TARGET pio)
  foreach(suite IN ITEMS "boards_console;boards/binaries/pio_console_test.cpp"
                         "patrol_console;patrol/binaries/close_command_test.cpp"
                         "patrol_kill;patrol/binaries/kill_during_patrol_test.cpp"
                         "patrol_retry;patrol/binaries/link_retry_run_test.cpp"
                         "console_resident;console/binaries/resident_test.cpp"
                         "console_progress;console/binaries/progress_test.cpp"
                         "store_console;store/binaries/kill_restart_test.cpp"
                         "net_console;net/binaries/hostile_server_test.cpp"
                         "search_console;search/binaries/search_console_test.cpp")
    list(GET suite 0 name)
    list(GET suite 1 source)
    add_executable(tests_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${CMAKE_CURRENT_SOURCE_DIR}/connect_runtime.cpp)
    target_link_libraries(tests_${name} PRIVATE pio_test_support GTest::gtest_main)
    target_compile_definitions(tests_${name} PRIVATE PIO_BINARY_PATH="$<TARGET_FILE:pio>")
    add_dependencies(tests_${name} pio)
    # A resident with no board list fetches the board table; the tests that do not serve one
    # point it at a closed local port, so no test talks to the outside.
    gtest_discover_tests(tests_${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS process
                         ENVIRONMENT "PIO_MENU_URL=http://127.0.0.1:9/bbstable.html")
  endforeach()
endif()
