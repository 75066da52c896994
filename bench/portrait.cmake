# One 1280-px preview tick with an aperture and one with a studio look on the real vision
# service, in passes of a single-threaded copy measured in the same run. Uses the public-domain
# portrait of python3-skimage when it is installed (else a test pattern without faces).
if(TARGET quorvel_test_support)
  execute_process(COMMAND dpkg -L python3-skimage OUTPUT_VARIABLE benchSkimageFiles ERROR_QUIET)
  string(REGEX MATCH "[^\n]*/data/astronaut\\.png" benchAstronaut "${benchSkimageFiles}")
  add_executable(bench_portrait ${CMAKE_CURRENT_LIST_DIR}/PortraitBench.cpp)
  target_link_libraries(bench_portrait PRIVATE quorvel_render quorvel_test_support)
  target_compile_definitions(bench_portrait PRIVATE QUORVEL_ASTRONAUT_PNG="${benchAstronaut}")
endif()
