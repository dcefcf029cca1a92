# clang knows no Shift_JIS execution character set, so a clang build compiles a copy of the
# sources (in the build folder) whose literals are already written as Shift_JIS byte escapes:
# the program sees exactly the bytes of the GCC build (-fexec-charset=CP932).
# pio_sjis_tree(FOLDER...) writes the copies of those top-level folders below
# PIO_SJIS_TREE (${CMAKE_BINARY_DIR}/sjis-src) at configure time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(PIO_SJIS_TREE ${CMAKE_BINARY_DIR}/sjis-src)

function(pio_sjis_tree)
  set(inputs "")
  foreach(tree IN LISTS ARGN)
    file(GLOB_RECURSE tree_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${tree}/*.cpp ${CMAKE_SOURCE_DIR}/${tree}/*.h)
    list(APPEND inputs ${tree_inputs})
  endforeach()
  # An edited source configures again, which refreshes its copy.
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${inputs} ${CMAKE_SOURCE_DIR}/fuzz/sjis_literals.py)
  foreach(tree IN LISTS ARGN)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/fuzz/sjis_literals.py
                            ${CMAKE_SOURCE_DIR}/${tree} ${PIO_SJIS_TREE}/${tree}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "could not write the Shift_JIS copy of ${tree}/")
    endif()
  endforeach()
endfunction()
