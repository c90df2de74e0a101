# The full reliability sweeps: a power cut after every request and every single fault at every
# request, of every model, each spread over all cores. Label `sweep`: run with ctest -L sweep.
if(TARGET reliability_tests)
  foreach(sweep PowerCut SingleFault)
    add_test(NAME reliability_sweep_${sweep} COMMAND reliability_tests --gtest_filter=${sweep}.*)
    set_tests_properties(reliability_sweep_${sweep} PROPERTIES
      LABELS sweep ENVIRONMENT FLASHTOOL_SWEEP=full RUN_SERIAL TRUE TIMEOUT 10800)
  endforeach()
endif()

# The fuzz targets exist only in the `fuzz` preset (clang with libFuzzer).
if(FLASHTOOL_FUZZ)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/fuzz ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
endif()
