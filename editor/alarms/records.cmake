# Recipes, users and security groups, data records, and the time-with-unit fields.
target_sources(nd_alarms PRIVATE
  src/Seconds.cpp src/RecpFiles.cpp src/RecpCsv.cpp src/RecpMgr.cpp src/UserGrpMgr.cpp src/VarLogMgr.cpp)
target_link_libraries(nd_alarms PUBLIC nd_crypto)

# nd_record_forms: the recipe editor, the user and group dialog and the data-record
# dialog, and their managers' place in the editor program.
add_library(nd_record_forms STATIC
  forms/src/RecpForms.cpp forms/src/UserForms.cpp forms/src/VarLogForms.cpp forms/src/RecpHook.cpp)
target_include_directories(nd_record_forms PUBLIC forms/include PRIVATE forms/src)
target_link_libraries(nd_record_forms PUBLIC nd_alarms nd_dialogs_core nd_ui Qt6::Widgets)

nd_add_test(nd_records_test SOURCES
  tests/RecpCsvTest.cpp tests/RecpMgrTest.cpp tests/UserGrpTest.cpp tests/VarLogTest.cpp tests/SecondsTest.cpp
  LIBS nd_alarms nd_testsupport)
if(TARGET nd_records_test)
  target_compile_definitions(nd_records_test PRIVATE ND_RECORDS_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()

nd_add_fuzzer(recipe_csv GROUP data SELECTOR 13 SOURCES fuzz/RecpCsvFuzz.cpp LIBS nd_alarms)
nd_add_fuzzer(users_payload GROUP data SELECTOR 14 SOURCES fuzz/UserPayloadFuzz.cpp LIBS nd_alarms)
nd_add_fuzzer(varlogs_xml GROUP data SELECTOR 15 SOURCES fuzz/VarLogXmlFuzz.cpp LIBS nd_alarms)

find_package(Qt6 REQUIRED COMPONENTS Test)
nd_add_test(nd_records_gui_test OWN_MAIN SOURCES tests/RecordsGuiTest.cpp
  LIBS nd_maker_dialogs nd_record_forms nd_ui_testmain nd_testsupport Qt6::Test)
if(TARGET nd_records_gui_test)
  target_include_directories(nd_records_gui_test PRIVATE forms/src)
  target_compile_definitions(nd_records_gui_test PRIVATE QT_NO_KEYWORDS)
endif()
