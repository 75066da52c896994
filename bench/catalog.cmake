# Catalog database: payload scan (the reference), launch, bytes per photo, whole rewrite,
# full load and a typical incremental save of a synthetic 100,000-photo catalog.
pkg_check_modules(BENCH_CATALOG_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
add_executable(bench_catalog ${CMAKE_CURRENT_LIST_DIR}/CatalogBench.cpp)
target_link_libraries(bench_catalog PRIVATE quorvel_catalog quorvel_platform_concurrency benchmark::benchmark
                                            PkgConfig::BENCH_CATALOG_SQLITE3)
