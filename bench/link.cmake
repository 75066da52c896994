# A 256 MiB put over loopback TLS into a temporary library, in MB/s, beside SHA-256 alone over
# the same bytes as the reference.
if(NOT TARGET quorvel_test_support)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_BINARY_DIR}/tests/support)
endif()
pkg_check_modules(BENCH_LINK_OPENSSL REQUIRED IMPORTED_TARGET libcrypto)
add_executable(bench_link ${CMAKE_CURRENT_LIST_DIR}/LinkBench.cpp)
target_link_libraries(bench_link PRIVATE quorvel_link quorvel_catalog quorvel_test_link_support
  PkgConfig::BENCH_LINK_OPENSSL benchmark::benchmark)
target_include_directories(bench_link PRIVATE ${PROJECT_SOURCE_DIR}/tests)

# A manual measurement, run by hand: the link server's threads, descriptors and memory while a
# stranger floods it over loopback, and the phone's wait for its welcome meanwhile.
add_executable(link_flood_probe ${CMAKE_CURRENT_LIST_DIR}/LinkFloodProbe.cpp)
target_link_libraries(link_flood_probe PRIVATE quorvel_link quorvel_test_link_support)
target_include_directories(link_flood_probe PRIVATE ${PROJECT_SOURCE_DIR}/tests)
