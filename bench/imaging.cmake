# Image-layer kernels on a 24 MP picture, each beside a plain copy of the same bytes.
find_package(TBB REQUIRED)
add_executable(bench_imaging ${CMAKE_CURRENT_LIST_DIR}/ImagingBench.cpp)
target_link_libraries(bench_imaging PRIVATE quorvel_platform_imaging benchmark::benchmark TBB::tbb)
