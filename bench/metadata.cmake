# Reading metadata and thumbnails of 24 MP JPEGs with embedded previews, in files per second.
# The files come from the test-image generator, which is built here when the tests are not.
if(NOT TARGET quorvel_test_support)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_BINARY_DIR}/tests/support)
endif()
add_executable(bench_metadata ${CMAKE_CURRENT_LIST_DIR}/MetadataBench.cpp)
target_link_libraries(bench_metadata PRIVATE quorvel_catalog quorvel_test_support benchmark::benchmark)
