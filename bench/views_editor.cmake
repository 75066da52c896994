# The editor canvas's preview controller under a Qt event loop with the real model, renderer
# and scheduler: drafts shown during slider and crop drags of generated 24 MP JPEG and DNG
# photos and the latency of the committed preview, beside one drag tick, one resting render
# and a one-thread copy of the preview's bytes measured in the same run.
if(NOT TARGET quorvel_test_support)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_BINARY_DIR}/tests/support)
endif()
if(TARGET quorvel_test_support AND TARGET quorvel_views_editor_canvas)
  add_executable(bench_views_editor ${CMAKE_CURRENT_LIST_DIR}/ViewsEditorBench.cpp)
  target_link_libraries(bench_views_editor PRIVATE quorvel_views_editor_canvas quorvel_test_support
    quorvel_platform_defaults Qt6::Core benchmark::benchmark)
endif()
