# cb_library(<target> [DEPS <libs...>])
#   A static library of every *.cpp in the calling folder except tests,
#   benchmarks and fuzz targets. When the folder holds *_test.cpp files they
#   become <target>_test, linked with the library, GoogleTest and cb_testing.
#   TEST_LABELS adds ctest labels ("threaded" puts the tests in the TSan run).
#   TEST_MAIN means the tests bring their own main (gtest without gtest_main).
function(cb_library target)
  cmake_parse_arguments(ARG "TEST_MAIN" "" "DEPS;TEST_DEPS;TEST_LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "(_test|_bench|_fuzz)\\.cpp$")
  if(NOT srcs)
    message(FATAL_ERROR "${target}: no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  if(CB_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(tests)
      add_executable(${target}_test ${tests})
      # cb_testing is defined later (testing/ comes after src/): a target
      # named here is resolved when the build is generated.
      target_link_libraries(${target}_test PRIVATE ${target} ${ARG_TEST_DEPS} cb_testing)
      if(ARG_TEST_MAIN)
        target_link_libraries(${target}_test PRIVATE GTest::gtest GTest::gmock)
      else()
        target_link_libraries(${target}_test PRIVATE GTest::gtest_main GTest::gmock)
      endif()
      set(labels unit ${ARG_TEST_LABELS})
      gtest_discover_tests(${target}_test
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      # Properties whose values are lists do not survive gtest_discover_tests
      # (its PROPERTIES are flattened, so only the first label stayed and the
      # time-out and environment were lost): a script run by ctest after the
      # discovered tests are known sets them on each one.
      set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_test_properties.cmake)
      file(WRITE ${props_file}
        "foreach(t IN LISTS ${target}_test_TESTS)\n"
        "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\" TIMEOUT 300\n"
        "    ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;CB_SOURCE_DIR=${PROJECT_SOURCE_DIR}\")\n"
        "endforeach()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
    endif()
  endif()
endfunction()
