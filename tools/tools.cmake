# Native tools, included by the top-level CMakeLists on Linux. Each tools/<name>/ with a
# CMakeLists.txt is one tool (the Windows-only ones live in tools/windows.cmake).
file(GLOB PIO_TOOL_DIRS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*/CMakeLists.txt)
foreach(tool_cmake IN LISTS PIO_TOOL_DIRS)
  get_filename_component(tool_dir ${tool_cmake} DIRECTORY)
  add_subdirectory(${tool_dir})
endforeach()
