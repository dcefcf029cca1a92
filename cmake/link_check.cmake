# Each library linked whole with nothing but the libraries it names: a call against the layer
# order (or into a library it does not name) leaves a symbol undefined and fails the build,
# even where a program would find that symbol in an object some other caller pulled in.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/link_check_main.cpp CONTENT "int main() { return 0; }\n")
foreach(lib IN LISTS PIO_LIBS)
  get_target_property(kind ${lib} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY")
    add_executable(link_check_${lib} ${CMAKE_BINARY_DIR}/generated/link_check_main.cpp)
    target_link_libraries(link_check_${lib} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endif()
endforeach()
