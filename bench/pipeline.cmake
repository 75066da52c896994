# The develop pipeline end to end on generated 24 MP inputs: decode beside the codec layer's
# own decode of the same bytes, the stages after it, and preview drags, all in passes of a
# single-threaded copy measured in the same run. Needs the test-image generator.
if(TARGET quorvel_test_support)
  add_executable(bench_pipeline ${CMAKE_CURRENT_LIST_DIR}/PipelineBench.cpp)
  target_link_libraries(bench_pipeline PRIVATE quorvel_render quorvel_test_support)
endif()
