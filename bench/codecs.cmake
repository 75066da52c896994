# Decoding of 24-megapixel inputs: a generated Bayer DNG at full and half size, and a JPEG at
# full size and DCT-scaled to a quarter. The inputs come from the test-image generator, so
# this benchmark needs the tests built.
if(TARGET quorvel_test_support)
  add_executable(bench_codecs ${CMAKE_CURRENT_LIST_DIR}/CodecsBench.cpp)
  target_link_libraries(bench_codecs PRIVATE quorvel_platform_codecs quorvel_test_support benchmark::benchmark)
endif()
