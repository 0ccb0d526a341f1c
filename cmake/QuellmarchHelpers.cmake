# qm_add_library(NAME <target> SOURCES ... PUBLIC_LIBS ... PRIVATE_LIBS ...)
# A static library whose include root is the repository root, so headers are
# included as "app/model/Foo.h".
function(qm_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# qm_add_test(<target> SOURCES ... LIBS ... [GUI] [TIMEOUT s] [LABELS ...])
# A GoogleTest executable run by ctest. The test main creates a QCoreApplication
# (or a QApplication with GUI) so Qt event loops, timers and D-Bus work. It also
# sets QT_QPA_PLATFORM=offscreen, QM_TEST_BINARY_DIR and QM_SOURCE_DIR when unset.
# Every source is compiled with tests/support/QtPrinters.h included first, so
# Qt values print the same readable way in every translation unit (GoogleTest
# picks a printer per type, and two choices in one program would clash).
function(qm_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE qm_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE qm_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qm_testsupport GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE "SHELL:-include ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The test mains set QT_QPA_PLATFORM, QM_TEST_BINARY_DIR and QM_SOURCE_DIR themselves.
  set(_props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND _props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${_props})
endfunction()

# qm_add_benchmark(<target> SOURCES ... LIBS ...)
# A Google Benchmark program. Its main() comes from qm_bench_support (which
# creates the QCoreApplication); a benchmark of the store at size links
# qm_bench_reference_store and reads the one reference store.
function(qm_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qm_bench_support benchmark::benchmark)
endfunction()
