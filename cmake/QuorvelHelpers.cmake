# quorvel_library(<target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per source folder; headers are included as "folder/Header.hpp" from src/.
function(quorvel_library target)
  cmake_parse_arguments(Q "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} STATIC ${Q_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${Q_PUBLIC_LIBS} PRIVATE ${Q_PRIVATE_LIBS})
endfunction()

# quorvel_test(<name> LABEL <label> SOURCES ... [LIBS ...] [ENV VAR=value ...] [MAIN <target>])
# A GoogleTest executable registered with CTest; every test carries its folder's label.
# MAIN replaces GoogleTest's main() with a library of ours that defines one.
# Test discovery splits ENV at semicolons, so only one variable reaches the tests; a test
# needing several uses quorvel_qt_test.
function(quorvel_test name)
  cmake_parse_arguments(Q "" "LABEL;TIMEOUT;MAIN" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT Q_MAIN)
    set(Q_MAIN GTest::gtest_main)
  endif()
  add_executable(${name} ${Q_SOURCES})
  target_link_libraries(${name} PRIVATE ${Q_LIBS} GTest::gtest GTest::gmock ${Q_MAIN} Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 600)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${Q_LABEL}" TIMEOUT ${Q_TIMEOUT} ENVIRONMENT "${Q_ENV}")
endfunction()

# quorvel_qt_test(<name> LABEL <label> SOURCES ... [LIBS ...] [ENV VAR=value ...] [TIMEOUT s])
# A QtTest executable (one CTest test), labelled and set up like quorvel_test's.
function(quorvel_qt_test name)
  cmake_parse_arguments(Q "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${Q_LIBS} Qt6::Core Qt6::Test Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  if(NOT Q_TIMEOUT)
    set(Q_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${Q_LABEL}" TIMEOUT ${Q_TIMEOUT} ENVIRONMENT "${Q_ENV}")
endfunction()
