# vexil_embed(<target> FUNCTION <qualified name> BASE <dir> FILES <files...>)
#   Compiles files into <target> as bytes. The generated source defines
#   `std::span<const vexil_core::EmbeddedFile> <qualified name>()`, one entry per file in the
#   given order, each named by its path relative to BASE. Nothing is read at run time.
function(vexil_embed target)
  cmake_parse_arguments(ARG "" "FUNCTION;BASE" "FILES" ${ARGN})
  string(MAKE_C_IDENTIFIER "${ARG_FUNCTION}" stem)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded_${stem}.cpp")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/embedded_${stem}.files")
  file(WRITE "${list_file}.in" "${ARG_FILES}")
  configure_file("${list_file}.in" "${list_file}" COPYONLY)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DOUTPUT=${output} -DFUNCTION=${ARG_FUNCTION} -DBASE=${ARG_BASE}
            -DLIST_FILE=${list_file} -P "${VEXIL_EMBED_SCRIPT}"
    DEPENDS ${ARG_FILES} "${list_file}" "${VEXIL_EMBED_SCRIPT}"
    COMMENT "Embedding files for ${ARG_FUNCTION}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()

set(VEXIL_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake")
