# The fuzzing build (PIO_FUZZ=ON), included by the top-level CMakeLists before any target:
# clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer over the portable
# libraries and the targets in fuzz/. scripts/fuzz.sh installs clang, configures and runs it.
#
# clang knows no Shift_JIS execution character set, so the sources are compiled from a copy
# (in the build folder) whose literals are already written as Shift_JIS byte escapes: the
# parsers see exactly the bytes of the normal build.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "PIO_FUZZ needs clang: configure with CXX=clang++ CC=clang (scripts/fuzz.sh does)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(PIO_SJIS_TREE ${CMAKE_BINARY_DIR}/sjis-src)
file(GLOB_RECURSE pio_sjis_inputs CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/fuzz/*.cpp ${CMAKE_SOURCE_DIR}/fuzz/*.h)
# An edited source configures again, which refreshes its copy.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pio_sjis_inputs} ${CMAKE_SOURCE_DIR}/fuzz/sjis_literals.py)
foreach(tree src fuzz)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/fuzz/sjis_literals.py
                          ${CMAKE_SOURCE_DIR}/${tree} ${PIO_SJIS_TREE}/${tree}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fuzz: could not write the Shift_JIS copy of ${tree}/")
  endif()
endforeach()
set(PIO_SRC ${PIO_SJIS_TREE}/src)

add_compile_options(-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
                    -fno-sanitize-recover=undefined -Wall -Wextra -Wno-invalid-source-encoding)
add_link_options(-fsanitize=address,undefined)
