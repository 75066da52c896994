# Film looks: writes the looks' contact sheet (look-contact-sheet.jpg in the working folder),
# then times an end-pair build and a strength re-blend against a copy of one cube.
# `cmake --build build --target look_contact_sheet` writes the sheet into the build folder.
add_executable(bench_looks ${CMAKE_CURRENT_LIST_DIR}/LooksBench.cpp)
target_link_libraries(bench_looks PRIVATE quorvel_render benchmark::benchmark)
add_custom_target(look_contact_sheet
  COMMAND bench_looks --contact-sheet-only
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  BYPRODUCTS ${PROJECT_BINARY_DIR}/look-contact-sheet.jpg
  COMMENT "Writing the film looks' contact sheet")
