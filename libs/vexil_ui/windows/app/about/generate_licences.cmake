# Writes OUTPUT, the C++ source of the licences About shows: the rows of TABLE (libraries.tsv) and
# the texts they name, read from the system's package documentation (DOC_ROOT/<package>/copyright)
# and its common licences (COMMON_ROOT/<name>). A text that is missing stops the build.
cmake_policy(SET CMP0007 NEW)
file(STRINGS "${TABLE}" lines ENCODING UTF-8)
set(delimiter "vexil_licence")
set(text_names "")
set(text_digests "")
set(texts "")
set(rows "")
set(row_arrays "")
set(row_index 0)

function(cxx_quote out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Adds the text `name` read from `path` once; its index into `out`.
macro(add_text out name path)
  list(FIND text_names "${name}" found)
  if(found EQUAL -1)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "Licence text ${path} is missing (install the package that ships it)")
    endif()
    file(READ "${path}" content)
    string(SHA256 digest "${content}")
    # Packages of one source ship the same text: it is kept once.
    list(FIND text_digests "${digest}" same)
  endif()
  if(found EQUAL -1 AND NOT same EQUAL -1)
    set(found ${same})
  elseif(found EQUAL -1)
    string(FIND "${content}" ")${delimiter}\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${path} holds the literal's delimiter")
    endif()
    list(LENGTH text_names found)
    list(APPEND text_names "${name}")
    list(APPEND text_digests "${digest}")
    cxx_quote(quoted_name "${name}")
    string(APPEND texts "    {${quoted_name}, R\"${delimiter}(${content})${delimiter}\"},\n")
  endif()
  set(${out} ${found})
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${line}")
  list(LENGTH fields count)
  if(count LESS 4)
    message(FATAL_ERROR "libraries.tsv: a row needs at least four columns: ${line}")
  endif()
  list(GET fields 0 link_name)
  list(GET fields 1 name)
  list(GET fields 2 licence)
  list(GET fields 3 package)
  set(common "")
  if(count GREATER 4)
    list(GET fields 4 common)
  endif()
  add_text(index "${package}" "${DOC_ROOT}/${package}/copyright")
  set(indices "${index}")
  string(REPLACE " " ";" common_names "${common}")
  foreach(licence_name IN LISTS common_names)
    if(NOT licence_name STREQUAL "")
      add_text(index "${licence_name}" "${COMMON_ROOT}/${licence_name}")
      string(APPEND indices ", ${index}")
    endif()
  endforeach()
  cxx_quote(q_link "${link_name}")
  cxx_quote(q_name "${name}")
  cxx_quote(q_licence "${licence}")
  string(APPEND row_arrays "const int row_${row_index}[] = {${indices}};\n")
  string(APPEND rows "    {${q_link}, ${q_name}, ${q_licence}, row_${row_index}},\n")
  math(EXPR row_index "${row_index} + 1")
endforeach()

set(body "// Generated from libraries.tsv by generate_licences.cmake. Do not edit.
#include \"vexil_ui/windows/app/about/licences.h\"

namespace vexil_ui::windows::app::about {

namespace {

const LicenceText texts[] = {
${texts}};

${row_arrays}
const Library rows[] = {
${rows}};

}  // namespace

std::span<const Library> libraries() { return rows; }
std::span<const LicenceText> licence_texts() { return texts; }

}  // namespace vexil_ui::windows::app::about
")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
