# Sources generated at build time.
#
# The fixed texts of every thread page live in src/viewer/ as UTF-8 files with LF line
# ends, so that the viewer script can be edited and read as what it is. The page itself is
# Shift_JIS with CR LF line ends; this file turns the pieces into a C++ byte table
# (generated/viewer_pieces.cpp) for pio_viewer.
#
# Included by the top-level CMakeLists.txt, it registers the build step; run with
# `cmake -P` (as that build step does), it performs the conversion.

set(PIO_VIEWER_PIECE_FILES
  "1=piece1.html"
  "2=piece2_head.html,viewer.js,piece2_tail.html"
  "3=piece3.html"
  "4=piece4.html"
  "5=piece5.html")

if(CMAKE_SCRIPT_MODE_FILE)
  # Build step: PIO_VIEWER_DIR (source folder), PIO_OUTPUT (the .cpp to write), ICONV.
  set(body "")
  set(table "")
  foreach(entry IN LISTS PIO_VIEWER_PIECE_FILES)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 piece)
    list(GET entry 1 files)
    string(REPLACE "," ";" files "${files}")
    set(text "")
    foreach(name IN LISTS files)
      file(READ "${PIO_VIEWER_DIR}/${name}" part)
      string(APPEND text "${part}")
    endforeach()
    # Whatever the checkout did to line ends, the page gets CR LF.
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    set(utf8_file "${PIO_OUTPUT}.piece${piece}.utf8")
    set(sjis_file "${PIO_OUTPUT}.piece${piece}.sjis")
    file(WRITE "${utf8_file}" "${text}")
    execute_process(COMMAND "${ICONV}" -f UTF-8 -t CP932
                    INPUT_FILE "${utf8_file}" OUTPUT_FILE "${sjis_file}"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "viewer piece ${piece}: not convertible to Shift_JIS: ${err}")
    endif()
    file(READ "${sjis_file}" hex HEX)
    file(SIZE "${sjis_file}" size)
    # 0x.. initialisers are not touched by the execution character set.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
    string(APPEND body "const unsigned char kPiece${piece}[] = {\n${bytes}0};\n")
    string(APPEND table "    {kPiece${piece}, ${size}},\n")
    file(REMOVE "${utf8_file}" "${sjis_file}")
  endforeach()
  file(WRITE "${PIO_OUTPUT}.tmp"
       "// Generated from src/viewer/ by cmake/generated.cmake; do not edit.\n"
       "#include \"viewer/piece_data.h\"\n\nnamespace pio::viewer {\nnamespace {\n${body}"
       "const PieceBytes kPieces[] = {\n${table}};\n}  // namespace\n\n"
       "PieceBytes FixedPiece(int piece) {\n"
       "  if (piece < 1 || piece > static_cast<int>(sizeof kPieces / sizeof kPieces[0])) return {nullptr, 0};\n"
       "  return kPieces[piece - 1];\n}\n\n}  // namespace pio::viewer\n")
  file(COPY_FILE "${PIO_OUTPUT}.tmp" "${PIO_OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${PIO_OUTPUT}.tmp")
  return()
endif()

if(TARGET pio_viewer)
  find_program(PIO_ICONV iconv REQUIRED)
  set(viewer_dir ${CMAKE_SOURCE_DIR}/src/viewer)
  set(viewer_inputs "")
  foreach(entry IN LISTS PIO_VIEWER_PIECE_FILES)
    string(REGEX REPLACE "^[0-9]+=" "" files "${entry}")
    string(REPLACE "," ";" files "${files}")
    foreach(name IN LISTS files)
      list(APPEND viewer_inputs ${viewer_dir}/${name})
    endforeach()
  endforeach()
  set(viewer_cpp ${CMAKE_BINARY_DIR}/generated/viewer_pieces.cpp)
  add_custom_command(
    OUTPUT ${viewer_cpp}
    COMMAND ${CMAKE_COMMAND} -DPIO_VIEWER_DIR=${viewer_dir} -DPIO_OUTPUT=${viewer_cpp}
            -DICONV=${PIO_ICONV} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${viewer_inputs} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Converting the thread page pieces to Shift_JIS"
    VERBATIM)
  target_sources(pio_viewer PRIVATE ${viewer_cpp})
endif()
