# Rendering stages: the adjustment cube's build (every step on, and tone only), the
# adjustment stage on a 1280-px preview (cached cube; a Contrast change's rebuilt one, in a drag and settled) and the
# 8-bit bitmap every draft ends in, beside the image layer's single-threaded copy of a
# 24 MP picture (the reference a "pass" is scaled from) and a copy of the preview itself.
add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/RenderBench.cpp)
target_link_libraries(bench_render PRIVATE quorvel_render benchmark::benchmark)
