include(GoogleTest)

# vantrel_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [PROPERTIES <ctest properties...>])
# One GoogleTest program; tests/support provides main(), a QApplication on the
# offscreen platform and a fresh temporary platform root for every test.
function(vantrel_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE project_options test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  vantrel_version_info(${ARG_NAME} PRODUCT "Vantrel" DESCRIPTION "Vantrel test program")
  vantrel_use_pch(${ARG_NAME})
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()

# vantrel_add_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
# bench/support provides main(): see BenchSupport.h.
function(vantrel_add_bench)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE project_options bench_support ${ARG_LIBS} benchmark::benchmark)
  vantrel_version_info(${ARG_NAME} PRODUCT "Vantrel" DESCRIPTION "Vantrel benchmark")
endfunction()
