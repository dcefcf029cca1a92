# The clang build (configured with CXX=clang++; scripts/clang-tidy.sh does): the libraries and
# the console program from the Shift_JIS copy of src/ (cmake/sjis_tree.cmake), so the program
# holds the same bytes as the GCC build, and a compilation database for clangd and clang-tidy
# that names the sources themselves.
#
# The tests and tools stay GCC's: their own literals are the Shift_JIS bytes they compare.
include(${CMAKE_SOURCE_DIR}/cmake/sjis_tree.cmake)
pio_sjis_tree(src)
set(PIO_SRC ${PIO_SJIS_TREE}/src)
set(PIO_CLANG_BUILD ON)
set(PIO_TESTS OFF CACHE BOOL "" FORCE)
set(PIO_BENCH OFF CACHE BOOL "" FORCE)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
add_compile_options(-Wall -Wextra -Wno-invalid-source-encoding)

# build/<dir>/tooling/compile_commands.json: the copy's paths turned back into src/ (clang
# parses the UTF-8 literals of the originals just as well). .clangd points clangd there.
add_custom_target(compile-database ALL
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_BINARY_DIR}/compile_commands.json
          -DOUT=${CMAKE_BINARY_DIR}/tooling/compile_commands.json
          -DFROM=${PIO_SJIS_TREE}/src -DTO=${CMAKE_SOURCE_DIR}/src
          -P ${CMAKE_SOURCE_DIR}/cmake/compile_database.cmake
  BYPRODUCTS ${CMAKE_BINARY_DIR}/tooling/compile_commands.json
  COMMENT "Compilation database for the sources")
