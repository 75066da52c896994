# Decoding of 24-megapixel inputs: a generated Bayer DNG beside LibRaw called directly on the
# same bytes, and a JPEG at full size and DCT-scaled to a quarter. The inputs come from the
# test-image generator, which is built here when the tests are not.
if(NOT TARGET quorvel_test_support)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_BINARY_DIR}/tests/support)
endif()
find_package(OpenMP REQUIRED)
pkg_check_modules(QUORVEL_BENCH_LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
add_executable(bench_codecs ${CMAKE_CURRENT_LIST_DIR}/CodecsBench.cpp)
target_link_libraries(bench_codecs PRIVATE quorvel_platform_codecs quorvel_test_support benchmark::benchmark
                      PkgConfig::QUORVEL_BENCH_LIBRAW OpenMP::OpenMP_CXX)
