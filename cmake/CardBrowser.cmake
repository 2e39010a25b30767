# cb_library(<target> SOURCES <files...> [TESTS <files...>] [DEPS <libs...>]
#            [TEST_DEPS <libs...>] [TEST_LABELS <labels...>] [TEST_MAIN])
#   A static library of the SOURCES (relative to the calling folder), with
#   src/ as its include root; the TESTS, if any, become <target>_test (see
#   cb_tests). Every file is named: a file in the folder that no list names
#   is not built.
function(cb_library target)
  cmake_parse_arguments(ARG "TEST_MAIN" "" "SOURCES;TESTS;DEPS;TEST_DEPS;TEST_LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "${target}: name its SOURCES")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  set(main_arg)
  if(ARG_TEST_MAIN)
    set(main_arg TEST_MAIN)
  endif()
  if(NOT ARG_TESTS)
    return()
  endif()
  cb_tests(${target}_test TESTS ${ARG_TESTS} DEPS ${target} ${ARG_TEST_DEPS} LABELS ${ARG_TEST_LABELS} ${main_arg})
endfunction()

# cb_tests(<name> TESTS <files...> [DEPS <libs...>] [LABELS <labels...>] [TEST_MAIN])
#   The TESTS as the test program <name>, linked with the libraries,
#   cb_testing and GoogleTest (TEST_MAIN: the tests bring their own main).
#   Every test gets the labels "unit" and LABELS ("threaded" puts it in the
#   ThreadSanitizer run), a time-out and the offscreen Qt platform. Nothing
#   when tests are off.
function(cb_tests name)
  cmake_parse_arguments(ARG "TEST_MAIN" "" "TESTS;DEPS;LABELS" ${ARGN})
  if(NOT CB_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_TESTS)
    message(FATAL_ERROR "${name}: name its TESTS")
  endif()
  add_executable(${name} ${ARG_TESTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} cb_testing)
  if(ARG_TEST_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  endif()
  set(labels unit ${ARG_LABELS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Properties whose values are lists do not survive gtest_discover_tests
  # (its PROPERTIES are flattened, which would keep only the first label and
  # drop the time-out and environment): a script run by ctest after the
  # discovered tests are known sets them on each one.
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${props_file}
    "foreach(t IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\" TIMEOUT 300\n"
    "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;CB_SOURCE_DIR=${PROJECT_SOURCE_DIR}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()
