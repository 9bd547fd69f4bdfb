# Run after a test executable is built: lists its GoogleTest suites and writes the CTest file
# that registers one test per suite. A process per suite, not per test: most of a test process's
# time is starting up (two hundred shared libraries, Qt), which a suite's tests now share.
#
# Variables: EXE (the executable), DIR (its working folder), OUT (the file written), LABEL,
# RESULTS (folder of the per-suite XML reports), LOCK (a resource lock or empty), ENV (an
# environment entry or empty), TIMEOUT (seconds per suite).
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
string(JSON count LENGTH "${json}" testsuites)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON suite GET "${json}" testsuites ${i} name)
    if(suite MATCHES "(^|/)DISABLED_")
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${suite}" file_part)
    set(report "${RESULTS}/${LABEL}.${exe_name}.${file_part}.xml")
    string(APPEND script
      "add_test([==[${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==]"
      " [==[--gtest_output=xml:${report}]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES${quoted})\n")
  endforeach()
endif()
file(WRITE "${OUT}.tmp" "${script}")
file(RENAME "${OUT}.tmp" "${OUT}")
