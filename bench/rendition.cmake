# The renderer's full-size renders: peak resident memory of one full-size rendition of a
# generated 24 MP input, measured in a fresh child process, in units of the working image's
# bytes. Needs the test-image generator.
if(TARGET quorvel_test_support)
  add_executable(bench_rendition ${CMAKE_CURRENT_LIST_DIR}/RenditionBench.cpp)
  target_link_libraries(bench_rendition PRIVATE quorvel_render quorvel_test_support)
endif()
