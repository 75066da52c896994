# The thumbnail queue's throughput on generated 24 MP JPEGs and DNGs, beside the decode
# alone of the same files at the scale the renderer decodes them. The inputs come from the
# test-image generator, which is built here when the tests are not.
if(NOT TARGET quorvel_test_support)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_BINARY_DIR}/tests/support)
endif()
if(TARGET quorvel_test_support)
  add_executable(bench_thumbnails ${CMAKE_CURRENT_LIST_DIR}/ThumbnailQueueBench.cpp)
  target_link_libraries(bench_thumbnails PRIVATE quorvel_render quorvel_test_support benchmark::benchmark)
endif()
