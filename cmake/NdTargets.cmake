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
  # The ThreadSanitizer build makes only the programs that start threads; the others stay
  # defined (folders may set their properties) but are neither built nor registered.
  set(unthreaded OFF)
  if(ND_TSAN AND NOT "threads" IN_LIST T_LABELS)
    set(unthreaded ON)
  endif()
  if(unthreaded)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${name} ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ND_TEST_DIR})
  # gtest_discover_tests passes one environment entry through intact, so the folders a
  # test needs are compile definitions as well.
  target_compile_definitions(${name} PRIVATE
    ND_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ND_BIN_DIR="${ND_INSTALL_DIR}" ND_TEST_DIR="${ND_TEST_DIR}")
  if(unthreaded)
    return()
  endif()
  if(ND_TSAN)
    set_property(GLOBAL APPEND PROPERTY ND_THREAD_TESTS ${name})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${ND_TEST_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
endfunction()

# nd_add_fuzzer(<name> SOURCES ... LIBS ... CORPUS <dir>)
#   A target of its own: the sources define LLVMFuzzerTestOneInput. With ND_FUZZ a libFuzzer
#   program; otherwise the same entry point driven by a small replay main that feeds every
#   file of the corpus, registered as one CTest case.
# nd_add_fuzzer(<name> GROUP <group> SELECTOR <n> SOURCES ... LIBS ... CORPUS <dir>)
#   One reader of a group: the sources define
#     extern "C" int nd_fuzz_<name>(const uint8_t* data, size_t size);
#   and the group's one program, fuzz_<group>, hands it every input whose first byte is n
#   (modulo the group's size), without that byte. Selectors of a group run 0, 1, 2, ... and
#   never change, since every seed in CORPUS starts with its reader's selector. Without
#   ND_FUZZ the corpus is replayed through the group's program as the CTest case
#   fuzz_<name>_corpus. The groups are made by nd_finish_fuzzers(), after every folder.
function(nd_add_fuzzer name)
  if(ND_TSAN)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;GROUP;SELECTOR" "SOURCES;LIBS" ${ARGN})
  if(F_GROUP)
    if(NOT F_SELECTOR MATCHES "^[0-9]+$")
      message(FATAL_ERROR "nd_add_fuzzer(${name}): GROUP needs a SELECTOR number")
    endif()
    add_library(fuzz_entry_${name} OBJECT ${F_SOURCES})
    target_link_libraries(fuzz_entry_${name} PUBLIC ${F_LIBS})
    set_property(GLOBAL APPEND PROPERTY ND_FUZZ_GROUPS ${F_GROUP})
    set_property(GLOBAL APPEND PROPERTY ND_FUZZ_GROUP_${F_GROUP} "${F_SELECTOR}|${name}|${F_CORPUS}")
    return()
  endif()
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

# The program of each fuzz group: a generated dispatcher over the group's readers. Also the
# "fuzzers" target and fuzzers.txt (one line per program: name|corpus|corpus...) that
# scripts/test.sh runs. Called once, after every folder.
function(nd_finish_fuzzers)
  get_property(groups GLOBAL PROPERTY ND_FUZZ_GROUPS)
  if(groups)
    list(REMOVE_DUPLICATES groups)
  endif()
  foreach(group IN LISTS groups)
    get_property(entries GLOBAL PROPERTY ND_FUZZ_GROUP_${group})
    list(LENGTH entries count)
    set(names "")
    set(corpora "")
    set(objects "")
    foreach(selector RANGE 0 ${count})
      if(selector EQUAL count)
        break()
      endif()
      set(found "")
      foreach(entry IN LISTS entries)
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 s)
        if(s EQUAL selector)
          if(found)
            message(FATAL_ERROR "fuzz group ${group}: selector ${selector} taken twice")
          endif()
          set(found "${fields}")
        endif()
      endforeach()
      if(NOT found)
        message(FATAL_ERROR "fuzz group ${group}: selectors must run 0 to ${count}-1, ${selector} is missing")
      endif()
      list(GET found 1 name)
      list(LENGTH found nfields)
      set(corpus "")
      if(nfields GREATER 2)
        list(GET found 2 corpus)
      endif()
      _nd_check_fuzz_seeds(${name} ${selector} "${corpus}")
      list(APPEND names ${name})
      list(APPEND objects fuzz_entry_${name})
      if(corpus)
        list(APPEND corpora ${corpus})
      endif()
      set(corpus_${name} "${corpus}")
    endforeach()

    set(decls "")
    set(table "")
    foreach(name IN LISTS names)
      string(APPEND decls "extern \"C\" int nd_fuzz_${name}(const uint8_t* data, size_t size);\n")
      string(APPEND table "    nd_fuzz_${name},\n")
    endforeach()
    set(source ${CMAKE_BINARY_DIR}/fuzz_groups/fuzz_${group}.cpp)
    file(CONFIGURE OUTPUT ${source} @ONLY CONTENT
"// Generated by nd_finish_fuzzers: the fuzz group ${group}. The first byte picks the reader,
// the rest is that reader's input; the empty input goes to every reader.
#include <cstddef>
#include <cstdint>

${decls}
namespace {
using Entry = int (*)(const uint8_t*, size_t);
constexpr Entry kEntries[] = {
${table}};
constexpr size_t kCount = sizeof kEntries / sizeof kEntries[0];
}  // namespace

extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        for (Entry e : kEntries) e(data, 0);
        return 0;
    }
    return kEntries[data[0] % kCount](data + 1, size - 1);
}
")
    if(ND_FUZZ)
      add_executable(fuzz_${group} ${source})
      target_link_libraries(fuzz_${group} PRIVATE ${objects})
      target_link_options(fuzz_${group} PRIVATE -fsanitize=fuzzer)
      set_target_properties(fuzz_${group} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      string(REPLACE ";" "|" corpus_list "${corpora}")
      set_property(GLOBAL APPEND PROPERTY ND_FUZZERS "fuzz_${group}|${corpus_list}")
      set_property(GLOBAL APPEND PROPERTY ND_FUZZER_TARGETS fuzz_${group})
    else()
      add_executable(fuzz_${group}_replay ${source} ${PROJECT_SOURCE_DIR}/platform/core/fuzz_replay_main.cpp)
      target_link_libraries(fuzz_${group}_replay PRIVATE ${objects})
      set_target_properties(fuzz_${group}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ND_TEST_DIR})
      foreach(name IN LISTS names)
        add_test(NAME fuzz_${name}_corpus COMMAND fuzz_${group}_replay ${corpus_${name}})
      endforeach()
    endif()
  endforeach()

  if(ND_FUZZ)
    get_property(fuzzers GLOBAL PROPERTY ND_FUZZER_TARGETS)
    add_custom_target(fuzzers)
    if(fuzzers)
      add_dependencies(fuzzers ${fuzzers})
    endif()
    get_property(list GLOBAL PROPERTY ND_FUZZERS)
    string(REPLACE ";" "\n" list "${list}")
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${list}\n")
  endif()
endfunction()

# Every seed of a grouped reader must start with its selector, or it would be replayed and
# fuzzed as another reader's input without anyone noticing.
function(_nd_check_fuzz_seeds name selector corpus)
  if(NOT corpus)
    return()
  endif()
  file(GLOB_RECURSE seeds LIST_DIRECTORIES false ${corpus}/*)
  math(EXPR want "${selector} % 256" OUTPUT_FORMAT HEXADECIMAL)
  foreach(seed IN LISTS seeds)
    file(READ ${seed} first LIMIT 1 HEX)
    if(first STREQUAL "")
      message(FATAL_ERROR "fuzz seed ${seed} is empty: it needs the selector byte of ${name}")
    endif()
    math(EXPR got "0x${first}" OUTPUT_FORMAT HEXADECIMAL)
    if(NOT got EQUAL want)
      message(FATAL_ERROR "fuzz seed ${seed} starts with ${got}, not the selector ${selector} of ${name}")
    endif()
  endforeach()
endfunction()

# nd_add_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark program in bench/.
function(nd_add_benchmark name)
  if(ND_FUZZ OR ND_TSAN)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# thread_tests: the test programs labelled "threads" and what they start, all that the
# ThreadSanitizer run builds.
function(nd_finish_thread_tests)
  if(NOT ND_TSAN)
    return()
  endif()
  get_property(tests GLOBAL PROPERTY ND_THREAD_TESTS)
  add_custom_target(thread_tests)
  if(tests)
    add_dependencies(thread_tests ${tests})
  endif()
endfunction()
