# Build helpers shared by every folder.

# Warnings stop the build where CI and the developers' scripts ask for it (.ci/configure): the
# g++ build they make holds the code to its warnings. A user's or packager's build, with
# another compiler, library or optimisation level that warns of something new, still builds;
# the fuzz build's clang reports them without stopping.
option(ZELK_WERROR "Treat compiler warnings as errors" OFF)
set(ZELK_WARNINGS -Wall -Wextra)
if(ZELK_WERROR AND NOT ZELK_FUZZ)
  list(APPEND ZELK_WARNINGS -Werror)
endif()

# Our own code is built with these warnings; Qt's generated moc files included.
function(zelk_warnings target)
  target_compile_options(${target} PRIVATE ${ZELK_WARNINGS})
endfunction()

# A static library of our own code, shared by a deliverable and its tests. BY_FILE: a library
# that plug-ins link keeps each file an object of its own, outside the unity build, for the
# linker takes a library's objects whole: a plug-in then holds only the files it uses.
function(zelk_library name)
  cmake_parse_arguments(A "QT;BY_FILE" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  if(A_BY_FILE)
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  endif()
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  zelk_warnings(${name})
endfunction()

# A run-time plug-in: <name>.so without the "lib" prefix, beside the program,
# exporting only what it marks visible (extern "C" functions). The static libraries
# linked in stay inside: plug-ins and the host hold their own copies side by side.
function(zelk_plugin name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  # In the fuzz build the sanitizer runtime lives in the executable that loads the plug-in.
  if(NOT ZELK_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  zelk_warnings(${name})
endfunction()

# A library that only tests load (a stand-in plug-in): built like a plug-in, but kept out of
# the program's folder, where the program would load it.
function(zelk_test_plugin name)
  zelk_plugin(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ZELK_TESTLIB_DIR})
endfunction()

# The code of a test is mostly Qt's and GoogleTest's headers to parse and glue that waits on
# the simulated line: optimising it costs a quarter of the build and buys nothing. The code
# under test keeps the build type's optimisation.
function(zelk_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
  # A test's files are compiled as one (see CMAKE_UNITY_BUILD): the fixtures kept in
  # anonymous namespaces are then no longer in the main file, which GCC would warn of.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# A shared test main, compiled once for every test that uses it.
function(zelk_test_main target source)
  if(NOT TARGET ${target})
    add_library(${target} OBJECT ${source})
    zelk_test_code(${target})
    target_link_libraries(${target} PRIVATE Qt6::Widgets GTest::gtest)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    zelk_warnings(${target})
  endif()
endfunction()

# A test executable registered with CTest. SANITIZE adds it to the sanitizer run, the label
# "tsan" to the ThreadSanitizer run. A test that links the simulated line (zelk_sim or its
# loader) talks to it over a pseudo-terminal or a socket and gets the label "line", by which
# tests/stress/run.sh finds it.
# Widget tests run on the offscreen platform so they need no display; QT_MAIN gives them
# the shared main that runs GoogleTest under a QApplication. NETNS runs that main inside a
# private network namespace (tests/netns), for tests that serve the real Modbus port.
function(zelk_test name)
  cmake_parse_arguments(A "SANITIZE;GTEST_MAIN;QT_MAIN;NETNS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(A_NETNS)
    zelk_test_main(zelk_netns_test_main ${PROJECT_SOURCE_DIR}/tests/netns/netns_main.cpp)
    list(APPEND A_LIBS zelk_netns_test_main zelk_test_netns Qt6::Widgets)
  elseif(A_QT_MAIN)
    zelk_test_main(zelk_qt_test_main ${PROJECT_SOURCE_DIR}/tests/qt_test_main.cpp)
    list(APPEND A_LIBS zelk_qt_test_main Qt6::Widgets)
  endif()
  add_executable(${name} ${A_SOURCES})
  zelk_test_code(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest Threads::Threads)
  if(A_GTEST_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  zelk_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${ZELK_BIN_DIR})
  set(labels ${A_LABELS})
  if("zelk_sim" IN_LIST A_LIBS OR "zelk_sim_loader" IN_LIST A_LIBS)
    list(APPEND labels line)
  endif()
  if(A_SANITIZE)
    list(APPEND labels sanitize)
    add_dependencies(sanitize_tests ${name})
  endif()
  if("tsan" IN_LIST labels)
    add_dependencies(tsan_tests ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
    TIMEOUT 300
    LABELS "${labels}")
endfunction()

# A Google Benchmark executable; built with everything, run by hand (never by CTest).
function(zelk_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  zelk_warnings(${name})
endfunction()

# Some cases of a test run as a CTest entry of their own, <name>_<part>, that CTest can run
# beside the others; the test itself runs the cases no part has taken.
function(zelk_test_part name part pattern)
  get_test_property(${name} ENVIRONMENT env)
  get_test_property(${name} LABELS labels)
  list(FILTER env EXCLUDE REGEX "^GTEST_FILTER=")
  add_test(NAME ${name}_${part} COMMAND ${name} --gtest_filter=${pattern} WORKING_DIRECTORY ${ZELK_BIN_DIR})
  set_tests_properties(${name}_${part} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}" TIMEOUT 300)
  set_property(TEST ${name} APPEND PROPERTY ZELK_PARTS ${pattern})
  get_test_property(${name} ZELK_PARTS parts)
  string(REPLACE ";" ":" parts "${parts}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env};GTEST_FILTER=-${parts}")
endfunction()

# The cases of a test whose deadlines are measured against the machine's clock (the link
# worker's real pauses) run as a test of their own, alone, so that tests running beside them
# cannot stretch those deadlines; the test itself runs the rest.
function(zelk_alone_cases name pattern)
  zelk_test_part(${name} alone ${pattern})
  set_tests_properties(${name}_alone PROPERTIES RUN_SERIAL ON)
endfunction()
