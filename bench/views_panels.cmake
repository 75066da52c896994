# The develop inspector at 316 x 900, offscreen on the software scene graph, during 60 Exposure
# ticks through the slider logic, with every section expanded and with only Light expanded,
# over a 200-photo fixture library with 50 user presets and 10 snapshots.
if(TARGET quorvel_views_panels)
  if(NOT TARGET quorvel_views_test_support)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/views/support ${PROJECT_BINARY_DIR}/tests/views/support)
  endif()
  add_executable(bench_views_panels ${CMAKE_CURRENT_LIST_DIR}/ViewsPanelsBench.cpp)
  target_link_libraries(bench_views_panels PRIVATE quorvel_views_panels quorvel_views_panelsplugin
    quorvel_views_shell quorvel_views_shellplugin quorvel_views_editorplugin quorvel_views_controlsplugin
    quorvel_views_styleplugin quorvel_views_test_support benchmark::benchmark)
endif()
