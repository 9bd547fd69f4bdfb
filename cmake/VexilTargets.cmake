# Helpers that keep each component's CMakeLists short.
#
# vexil_library(<name> [DEPS <targets...>] [PKG <pkg-config modules...>] [QT <Qt6 components...>]
#                [PCH <headers...>] [UNITY] [PIXEL_LOOPS])
#   A static library from every .cpp in the component folder (recursively), except tests.
#   Includes resolve from libs/, so code writes #include "vexil_core/result.h".
#   QT links the named Qt 6 components and runs moc and rcc on the library (and its tests).
#   PCH precompiles the named standard and library headers (<QWidget>, <vector>) for the library
#   and its testing/ helpers; see vexil_precompile below. UNITY compiles the library's files in
#   unity batches too (as the tests are, below). Under the sanitizers a library builds at the
#   tests' level (VEXIL_TEST_OPT): instrumented code costs about a third less to compile at -Og
#   than at -O1 and runs about as fast where it mostly calls other libraries and waits; a library
#   marked PIXEL_LOOPS, whose tests spend their time in its own loops over pictures, keeps -O1.
#
# vexil_tests(<name> [DEPS <targets...>] [PKG <pkg-config modules...>] [PCH <headers...>])
#   One GoogleTest executable per label from the component's test files:
#     *_test.cpp        label unit   (no display, no sound server)
#     *_x11_test.cpp    label x11    (needs the Xvfb server scripts/test starts)
#     *_audio_test.cpp  label audio  (needs the PulseAudio server scripts/test starts)
#     *_gl_test.cpp     label gl     (Mesa's software renderer)
#   CTest runs the unit suites eight to a process (a test named "A+B+...") and every server suite
#   in a process of its own (named after the suite, run again alone when it fails); each test
#   writes its XML report to test-results/ in the build folder.
#   Test data lives in testdata/; tests find it through vexil_core/testing/testdata.h.
#   A test that finds its server missing skips when run by hand and fails when the run requires
#   the servers (VEXIL_REQUIRE_SERVERS=1, which scripts/test sets, or CI set): see
#   vexil_core/testing/servers.h.
#
# Unity batches (VEXIL_UNITY): each test executable compiles its files in batches of
# VEXIL_UNITY_BATCH files joined into one translation unit, so the Qt, GoogleTest and standard
# headers are parsed and their inline code generated once per batch instead of once per file.
# Files of a batch share their anonymous namespaces. A test file whose helpers have names other
# test files use too (`kW`, `send_mouse`, `fresh`), or with a using-directive outside any function
# (`using namespace dwell;`, which would change name lookup in the files after it and may make
# them call another function than they meant), keeps them in a namespace named after the file,
# inside its anonymous one:
#   namespace {
#   namespace view_test {
#   ...helpers and tests...
#   }  // namespace view_test
#   }  // namespace
# A file that still cannot share a translation unit (a macro it defines) stays on its own:
#   set_source_files_properties(path/foo_test.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
#
# Precompiled headers (VEXIL_PCH): a target that names PCH headers parses them once, into a
# precompiled header of its own (its flags differ from its neighbours': tests build at -Og), and
# every translation unit of the target starts from it. Only system and library headers belong
# there: a project header in it would rebuild the whole target whenever it changes, and names it
# declares would reach files that never include it. A test executable of one or two translation
# units gains nothing and skips it. With ccache, such a target compiles through VEXIL_PCH_LAUNCHER,
# which sets the sloppiness ccache needs to cache files built with a precompiled header.

set(VEXIL_LIBS_DIR "${CMAKE_SOURCE_DIR}/libs")
set(VEXIL_TESTDATA_DIR "${CMAKE_SOURCE_DIR}/testdata")
set_property(GLOBAL PROPERTY VEXIL_TEST_TARGETS "")
set_property(GLOBAL PROPERTY VEXIL_SERVER_TEST_TARGETS "")

function(vexil_precompile target)
  if(NOT VEXIL_PCH OR NOT ARGN)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(VEXIL_PCH_LAUNCHER)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${VEXIL_PCH_LAUNCHER}")
  endif()
endfunction()

function(vexil_library name)
  cmake_parse_arguments(ARG "UNITY;PIXEL_LOOPS" "" "DEPS;PKG;QT;PCH" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  list(APPEND sources ${resources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/testing/")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${VEXIL_LIBS_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
    vexil_precompile(${name} ${ARG_PCH})
    if(ARG_UNITY)
      vexil_unity(${name})
    endif()
    if(VEXIL_SANITIZE AND NOT ARG_PIXEL_LOOPS)
      target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:${VEXIL_TEST_OPT}>)
    endif()
    set(scope PRIVATE)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${VEXIL_LIBS_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
    set(scope INTERFACE)
  endif()
  foreach(pkg IN LISTS ARG_PKG)
    string(MAKE_C_IDENTIFIER "PKG_${pkg}" var)
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${name} ${scope} PkgConfig::${var})
  endforeach()
  if(ARG_QT)
    find_package(Qt6 REQUIRED COMPONENTS ${ARG_QT})
    foreach(component IN LISTS ARG_QT)
      target_link_libraries(${name} ${scope} Qt6::${component})
    endforeach()
    if(NOT scope STREQUAL "INTERFACE")
      set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
  endif()
  # Shared test helpers (fakes, fixtures) of the component, linked into its tests only.
  file(GLOB_RECURSE testing_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/testing/*.cpp")
  list(FILTER testing_sources EXCLUDE REGEX "_test\\.cpp$")
  if(testing_sources)
    add_library(${name}_testing STATIC ${testing_sources})
    target_link_libraries(${name}_testing PUBLIC ${name} GTest::gtest)
    if(ARG_QT)
      set_target_properties(${name}_testing PROPERTIES AUTOMOC ON)
    endif()
    vexil_precompile(${name}_testing ${ARG_PCH})
    # Test helpers build at the tests' level (see vexil_tests).
    target_compile_options(${name}_testing PRIVATE $<$<CONFIG:Release>:${VEXIL_TEST_OPT}>)
    if(VEXIL_SANITIZE)
      target_compile_options(${name}_testing PRIVATE -fno-sanitize-address-use-after-scope)
    endif()
  endif()
endfunction()

function(vexil_unity target)
  if(VEXIL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VEXIL_UNITY_BATCH})
  endif()
endfunction()

function(vexil_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;PKG;PCH" ${ARGN})
  file(GLOB_RECURSE all_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  foreach(label unit x11 audio gl)
    set(files ${all_tests})
    if(label STREQUAL "unit")
      list(FILTER files EXCLUDE REGEX "_(x11|audio|gl)_test\\.cpp$")
      set(exe ${name}_tests)
    else()
      list(FILTER files INCLUDE REGEX "_${label}_test\\.cpp$")
      set(exe ${name}_${label}_tests)
    endif()
    if(NOT files)
      continue()
    endif()
    add_executable(${exe} ${files})
    vexil_unity(${exe})
    # A test program starts once per test, a hundred times and more a run. Linked at a fixed
    # address it has no relocations for the loader to apply at each start (over three million in
    # the sanitizer build, for the checks' source locations), which takes a quarter off a start
    # there.
    target_link_options(${exe} PRIVATE -no-pie)
    # Translation units of the executable: its unity batches and the files left out of them.
    list(LENGTH files units)
    if(VEXIL_UNITY)
      set(batched 0)
      foreach(file IN LISTS files)
        get_source_file_property(skip "${file}" SKIP_UNITY_BUILD_INCLUSION)
        if(NOT skip)
          math(EXPR batched "${batched} + 1")
        endif()
      endforeach()
      math(EXPR units "${units} - ${batched} + (${batched} + ${VEXIL_UNITY_BATCH} - 1) / ${VEXIL_UNITY_BATCH}")
    endif()
    if(units GREATER 2)
      vexil_precompile(${exe} ${ARG_PCH})
    endif()
    # Test code is compiled once and run a few seconds; the libraries under test keep the release
    # level. At -Og (VEXIL_TEST_OPT) it compiles in about half the time of -O1 under the
    # sanitizers and seven tenths without them, and runs about as fast; -O0 compiles a little
    # faster again but makes the tests that build or compare pictures themselves twice as slow.
    target_compile_options(${exe} PRIVATE $<$<CONFIG:Release>:${VEXIL_TEST_OPT}>)
    # Under the sanitizers a test batch is mostly assertion temporaries, and their lifetime marks
    # for AddressSanitizer's use-after-scope check cost as much as the rest of the compile
    # together (50 s a batch, 28 s without; 350 s each beside the tests of a cold run). The check
    # stays on for the code under test.
    if(VEXIL_SANITIZE)
      target_compile_options(${exe} PRIVATE -fno-sanitize-address-use-after-scope)
    endif()
    get_target_property(library_moc ${name} AUTOMOC)
    if(library_moc)
      set_target_properties(${exe} PROPERTIES AUTOMOC ON)
    endif()
    target_link_libraries(${exe} PRIVATE ${name} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(TARGET ${name}_testing)
      target_link_libraries(${exe} PRIVATE ${name}_testing)
    endif()
    foreach(pkg IN LISTS ARG_PKG)
      string(MAKE_C_IDENTIFIER "PKG_${pkg}" var)
      pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${pkg})
      target_link_libraries(${exe} PRIVATE PkgConfig::${var})
    endforeach()
    # Tests of one server share its global state (key grabs, pointer, sinks): run them one at a time.
    set(lock "")
    if(label STREQUAL "audio")
      # Some sound tests map windows too (one application's sound): they take the X server's lock,
      # which also keeps them one at a time, so no window of theirs lies over what an x11 test
      # captures.
      set(lock x11_server)
    elseif(NOT label STREQUAL "unit")
      set(lock ${label}_server)
    endif()
    # GL tests draw with Mesa's software renderer, so every machine draws alike.
    set(env "")
    if(label STREQUAL "gl")
      set(env LIBGL_ALWAYS_SOFTWARE=1)
    endif()
    # The CTest tests, listed once the executable is built (see VexilSuites.cmake): the server
    # suites one to a test, for their one retry; the unit suites in batches.
    set(batch 1)
    set(split "")
    if(label STREQUAL "unit")
      set(batch 8)
      # Suites of many recognitions or encodings, in parts: under the sanitizers each takes two
      # to three and a half minutes in one process, the end of the whole run.
      set(split "RecognizeLayout:4,OcrParallel:3,VideoWriter:3")
    endif()
    set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake")
    add_custom_command(TARGET ${exe} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${exe}> -D DIR=${CMAKE_CURRENT_BINARY_DIR}
              -D OUT=${suites_file} -D LABEL=${label} -D RESULTS=${CMAKE_BINARY_DIR}/test-results
              -D LOCK=${lock} -D ENV=${env} -D TIMEOUT=900 -D BATCH=${batch} -D SPLIT=${split}
              -P ${PROJECT_SOURCE_DIR}/cmake/VexilSuites.cmake
      BYPRODUCTS ${suites_file}
      VERBATIM)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_include.cmake")
    file(WRITE "${include_file}"
      "if(EXISTS [==[${suites_file}]==])\n"
      "  include([==[${suites_file}]==])\n"
      "else()\n"
      "  add_test([==[${exe}_NOT_BUILT]==] [==[${exe}_NOT_BUILT]==])\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
    set_property(GLOBAL APPEND PROPERTY VEXIL_TEST_TARGETS ${exe})
    if(NOT label STREQUAL "unit")
      set_property(GLOBAL APPEND PROPERTY VEXIL_SERVER_TEST_TARGETS ${exe})
    endif()
  endforeach()
endfunction()
