# The fuzzing build (PIO_FUZZ=ON), included by the top-level CMakeLists before any target:
# clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer over the portable
# libraries and the targets in fuzz/. scripts/fuzz.sh installs clang, configures and runs it.
#
# The sources are compiled from a copy whose literals are already Shift_JIS
# (cmake/sjis_tree.cmake): the parsers see exactly the bytes of the normal build.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "PIO_FUZZ needs clang: configure with CXX=clang++ CC=clang (scripts/fuzz.sh does)")
endif()
include(${CMAKE_SOURCE_DIR}/cmake/sjis_tree.cmake)
pio_sjis_tree(src fuzz)
set(PIO_SRC ${PIO_SJIS_TREE}/src)

add_compile_options(-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=undefined -Wall -Wextra -Wno-invalid-source-encoding)
add_link_options(-fsanitize=address,undefined)
