# The visible photo list, the sidebar summaries and the model's change chain over a
# 100,000-photo catalog held in memory.
add_executable(bench_appmodel ${CMAKE_CURRENT_LIST_DIR}/AppModelBench.cpp)
target_link_libraries(bench_appmodel PRIVATE quorvel_appmodel quorvel_platform_concurrency quorvel_platform_defaults benchmark::benchmark)
