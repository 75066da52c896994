# quorvel::opencv: OpenCV core and imgproc as one imported target, for every folder that uses
# them. Debian's -core/-imgproc dev packages ship neither a CMake package nor an opencv4.pc,
# so when neither is found the headers and libraries are located directly. Included once
# from the top-level CMakeLists.txt, so the lookup is not tied to one folder's scope.
if(TARGET quorvel::opencv)
  return()
endif()

add_library(quorvel::opencv INTERFACE IMPORTED GLOBAL)
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  target_link_libraries(quorvel::opencv INTERFACE ${OpenCV_LIBS})
  target_include_directories(quorvel::opencv SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})
else()
  pkg_check_modules(OPENCV4 QUIET IMPORTED_TARGET GLOBAL opencv4)
  if(OPENCV4_FOUND)
    target_link_libraries(quorvel::opencv INTERFACE PkgConfig::OPENCV4)
  else()
    find_path(QUORVEL_OPENCV_INCLUDES opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
    find_library(QUORVEL_OPENCV_CORE opencv_core REQUIRED)
    find_library(QUORVEL_OPENCV_IMGPROC opencv_imgproc REQUIRED)
    target_link_libraries(quorvel::opencv INTERFACE ${QUORVEL_OPENCV_IMGPROC} ${QUORVEL_OPENCV_CORE})
    target_include_directories(quorvel::opencv SYSTEM INTERFACE ${QUORVEL_OPENCV_INCLUDES})
  endif()
endif()
