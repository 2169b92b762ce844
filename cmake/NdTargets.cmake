# nd_add_test(<name> SOURCES ... LIBS ...)
#   A GoogleTest program in the tests folder, its cases registered with CTest one by one.
#   OWN_MAIN: the sources bring main() (for example one that creates a QApplication).
#   LABELS: CTest labels for every case; "threads" marks programs that start threads, which the
#   ThreadSanitizer run picks up by that label.
function(nd_add_test name)
  if(ND_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "OWN_MAIN" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  if(T_ENV)
    message(FATAL_ERROR "nd_add_test(${name}): pass settings as compile definitions, not ENV")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ND_TEST_DIR})
  # gtest_discover_tests passes one environment entry through intact, so the folders a
  # test needs are compile definitions as well.
  target_compile_definitions(${name} PRIVATE
    ND_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ND_BIN_DIR="${ND_INSTALL_DIR}" ND_TEST_DIR="${ND_TEST_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${ND_TEST_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
endfunction()

# nd_add_fuzzer(<name> SOURCES ... LIBS ... CORPUS <dir>)
#   With ND_FUZZ: a libFuzzer program. Otherwise: the same entry point driven by a small
#   replay main that feeds every file of the corpus, registered as one CTest case.
function(nd_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(ND_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set_property(GLOBAL APPEND PROPERTY ND_FUZZERS "${name}|${F_CORPUS}")
    set_property(GLOBAL APPEND PROPERTY ND_FUZZER_TARGETS ${name})
  else()
    add_executable(${name}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/platform/core/fuzz_replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
    set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ND_TEST_DIR})
    add_test(NAME ${name}_corpus COMMAND ${name}_replay ${F_CORPUS})
  endif()
endfunction()

# nd_add_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark program in bench/.
function(nd_add_benchmark name)
  if(ND_FUZZ)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
