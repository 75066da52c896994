# Reading metadata and thumbnails of 24 MP JPEGs with embedded previews, in files per second.
add_executable(bench_metadata ${CMAKE_CURRENT_LIST_DIR}/MetadataBench.cpp)
target_link_libraries(bench_metadata PRIVATE quorvel_catalog quorvel_test_support benchmark::benchmark)
