# The culling scorer's three steps on a 24 MP JPEG and a 24 MP DNG: decoding to 1600 px, the
# face and landmark request, and the sharpness measure.
if(TARGET quorvel_test_support AND TARGET quorvel_intelligence)
  execute_process(COMMAND dpkg -L python3-skimage OUTPUT_VARIABLE benchSkimageFiles ERROR_QUIET)
  string(REGEX MATCH "[^\n]*/data/astronaut\\.png" benchAstronaut "${benchSkimageFiles}")
  add_executable(bench_culling ${CMAKE_CURRENT_LIST_DIR}/CullingBench.cpp)
  target_link_libraries(bench_culling PRIVATE quorvel_intelligence quorvel_test_support)
  target_include_directories(bench_culling PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(bench_culling PRIVATE QUORVEL_ASTRONAUT_PNG="${benchAstronaut}")
endif()
