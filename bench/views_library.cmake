# The library grid scrolled frame by frame in a 1440 x 900 window, offscreen on the software
# scene graph, over fixture libraries of 10,000 and 1,000 photos with generated thumbnails.
if(TARGET quorvel_views_library)
  if(NOT TARGET quorvel_views_test_support)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/views/support ${PROJECT_BINARY_DIR}/tests/views/support)
  endif()
  add_executable(bench_views_library ${CMAKE_CURRENT_LIST_DIR}/ViewsLibraryBench.cpp)
  set_target_properties(bench_views_library PROPERTIES AUTOMOC ON)
  target_link_libraries(bench_views_library PRIVATE quorvel_views_library quorvel_views_libraryplugin
    quorvel_views_controlsplugin quorvel_views_test_support benchmark::benchmark)
endif()
