# The vision fixture table measured: faces found per render size, mask overlap per case, eye
# verdicts, and detection time per photo at 512 and 1024 px in passes of a single-threaded
# copy measured in the same run. Needs the sample photographs of python3-skimage.
if(TARGET quorvel_test_vision_fixtures AND TARGET quorvel_intelligence)
  add_executable(bench_vision ${CMAKE_CURRENT_LIST_DIR}/VisionBench.cpp)
  target_link_libraries(bench_vision PRIVATE quorvel_intelligence quorvel_render quorvel_test_vision_fixtures)
endif()
