# Run after a test executable is built: lists its GoogleTest suites and writes the CTest file
# that registers them, BATCH suites to a test. A process per few suites, not per test or per
# suite: most of a short suite's time is the process starting and ending (two hundred shared
# libraries, Qt's fonts, under the sanitizers their shadow memory and leak check), which the
# suites of a batch share. A batch is a run of suites in the executable's own order, the order
# the whole executable runs them in, and its test is named after them all ("A+B+C"), so
# `ctest -R B` still finds B.
#
# A suite named in SPLIT ("Suite:N,Other:M") is a test of its own in N parts instead, GoogleTest's
# shards of it ("Suite/1of3"): a suite of long recognitions or encodings then runs beside the
# others in N processes rather than last in one.
#
# Variables: EXE (the executable), DIR (its working folder), OUT (the file written), LABEL,
# RESULTS (folder of the XML reports), LOCK (a resource lock or empty), ENV (an environment entry
# or empty), TIMEOUT (seconds per test), BATCH (suites per test), SPLIT (suites in parts, or
# empty).
set(listing "${OUT}.json")
execute_process(
  COMMAND "${EXE}" --gtest_list_tests "--gtest_output=json:${listing}"
  WORKING_DIRECTORY "${DIR}"
  OUTPUT_QUIET
  RESULT_VARIABLE status
  TIMEOUT 120)
if(NOT status EQUAL 0 OR NOT EXISTS "${listing}")
  message(FATAL_ERROR "${EXE}: listing its tests failed (${status})")
endif()
file(READ "${listing}" json)
file(REMOVE "${listing}")

get_filename_component(exe_name "${EXE}" NAME)
set(properties LABELS ${LABEL} TIMEOUT ${TIMEOUT} WORKING_DIRECTORY "${DIR}")
if(LOCK)
  list(APPEND properties RESOURCE_LOCK ${LOCK})
endif()
if(ENV)
  list(APPEND properties ENVIRONMENT ${ENV})
endif()
set(quoted "")
foreach(p IN LISTS properties)
  string(APPEND quoted " [==[${p}]==]")
endforeach()

set(script "")
set(batch "")
# Registers the suites of `batch` as one test.
macro(add_batch)
  if(batch)
    list(JOIN batch "+" name)
    list(GET batch 0 first)
    string(MAKE_C_IDENTIFIER "${first}" file_part)
    set(report "${RESULTS}/${LABEL}.${exe_name}.${file_part}.xml")
    list(TRANSFORM batch APPEND ".*" OUTPUT_VARIABLE filters)
    list(JOIN filters ":" filter)
    string(APPEND script
      "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==]"
      " [==[--gtest_output=xml:${report}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES${quoted})\n")
    set(batch "")
  endif()
endmacro()
# Registers `suite` as `parts` tests, each one of GoogleTest's shards of it.
macro(add_parts suite parts)
  string(MAKE_C_IDENTIFIER "${suite}" file_part)
  foreach(part RANGE 1 ${parts})
    math(EXPR index "${part} - 1")
    set(name "${suite}/${part}of${parts}")
    set(report "${RESULTS}/${LABEL}.${exe_name}.${file_part}_${part}.xml")
    set(shard_env "GTEST_TOTAL_SHARDS=${parts};GTEST_SHARD_INDEX=${index}")
    if(ENV)
      set(shard_env "${ENV};${shard_env}")
    endif()
    string(APPEND script
      "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==]"
      " [==[--gtest_output=xml:${report}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES${quoted})\n"
      "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${shard_env}]==])\n")
  endforeach()
endmacro()
string(REPLACE "," ";" split_list "${SPLIT}")
string(JSON count LENGTH "${json}" testsuites)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON suite GET "${json}" testsuites ${i} name)
    if(suite MATCHES "(^|/)DISABLED_")
      continue()
    endif()
    set(parts 0)
    foreach(entry IN LISTS split_list)
      if(entry MATCHES "^(.+):([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
        set(parts ${CMAKE_MATCH_2})
      endif()
    endforeach()
    if(parts GREATER 1)
      add_parts("${suite}" ${parts})
      continue()
    endif()
    list(APPEND batch "${suite}")
    list(LENGTH batch size)
    if(size GREATER_EQUAL BATCH)
      add_batch()
    endif()
  endforeach()
  add_batch()
endif()
file(WRITE "${OUT}.tmp" "${script}")
file(RENAME "${OUT}.tmp" "${OUT}")
