# Importing 100 generated 24 MP JPEGs with embedded previews from a files source, copy on,
# in files per second, beside a serial metadata read of the same files as the reference.
if(NOT TARGET quorvel_test_support)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_BINARY_DIR}/tests/support)
endif()
add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/ImportBench.cpp)
target_link_libraries(bench_import PRIVATE quorvel_import quorvel_test_support benchmark::benchmark)
