# Catalog database: whole rewrite, full load and a typical incremental save of a
# synthetic 100,000-photo catalog.
add_executable(bench_catalog ${CMAKE_CURRENT_LIST_DIR}/CatalogBench.cpp)
target_link_libraries(bench_catalog PRIVATE quorvel_catalog benchmark::benchmark)
