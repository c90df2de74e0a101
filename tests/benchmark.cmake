# Benchmarks (Google Benchmark): run by hand, not by ctest.
find_package(benchmark REQUIRED)
add_executable(update_benchmark ${CMAKE_CURRENT_LIST_DIR}/update_benchmark.cpp)
target_link_libraries(update_benchmark PRIVATE flashtool_engine benchmark::benchmark)
