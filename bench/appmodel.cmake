# The visible photo list and the sidebar summaries over a 100,000-photo catalog held in memory.
add_executable(bench_appmodel ${CMAKE_CURRENT_LIST_DIR}/AppModelBench.cpp)
target_link_libraries(bench_appmodel PRIVATE quorvel_appmodel quorvel_platform_concurrency benchmark::benchmark)
