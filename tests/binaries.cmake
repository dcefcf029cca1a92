# Included from tests/CMakeLists.txt (same directory scope).

# httplib.h includes <chrono>, which does not compile with the CP932 execution charset; the
# fake BBS holds no Japanese literals, so it is built with UTF-8 instead.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/support/fake_bbs.cpp
                            PROPERTIES COMPILE_OPTIONS "-fexec-charset=UTF-8")
# Debian builds cpp-httplib as a shared library; the header only declares it.
find_library(PIO_HTTPLIB_LIB NAMES cpp-httplib REQUIRED)
target_link_libraries(pio_test_support PUBLIC ${PIO_HTTPLIB_LIB})
