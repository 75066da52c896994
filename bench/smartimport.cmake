# The smart-import analysis per photo (thumbnail, statistics, vision) on 24 MP JPEGs and DNGs,
# and photos per second with two analyses at once against one.
if(TARGET quorvel_test_support AND TARGET quorvel_intelligence)
  execute_process(COMMAND dpkg -L python3-skimage OUTPUT_VARIABLE benchSmartSkimageFiles ERROR_QUIET)
  string(REGEX MATCH "[^\n]*/data/astronaut\\.png" benchSmartAstronaut "${benchSmartSkimageFiles}")
  add_executable(bench_smartimport ${CMAKE_CURRENT_LIST_DIR}/SmartImportBench.cpp)
  target_link_libraries(bench_smartimport PRIVATE quorvel_intelligence quorvel_test_support)
  target_include_directories(bench_smartimport PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(bench_smartimport PRIVATE QUORVEL_ASTRONAUT_PNG="${benchSmartAstronaut}")
endif()
