# Exporting 8 generated 24 MP JPEGs as full-size JPEGs: the worker count of the exporter's
# formula against one photo at a time, each in a fresh child process (wall time per photo
# and peak resident memory beside the memory gate's budget); then a generated 24 MP DNG
# through the export sheet's path against the export driver's render and encode.
if(NOT TARGET quorvel_test_support)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_BINARY_DIR}/tests/support)
endif()
add_executable(bench_export ${CMAKE_CURRENT_LIST_DIR}/ExportBench.cpp)
target_link_libraries(bench_export PRIVATE quorvel_export quorvel_test_support)
