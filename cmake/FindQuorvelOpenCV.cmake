# Finds the OpenCV modules Quorvel uses (core, imgproc, imgcodecs, videoio, calib3d) and provides
# the imported targets quorvel::opencv_<module>. Debian's per-module -dev packages ship no
# OpenCVConfig.cmake, so the package config is tried first and the plain files second.
set(_quorvel_cv_modules core imgproc imgcodecs videoio calib3d)

find_package(OpenCV QUIET COMPONENTS ${_quorvel_cv_modules})
if(OpenCV_FOUND)
  foreach(m ${_quorvel_cv_modules})
    if(NOT TARGET quorvel::opencv_${m})
      add_library(quorvel::opencv_${m} INTERFACE IMPORTED)
      target_link_libraries(quorvel::opencv_${m} INTERFACE opencv_${m})
    endif()
  endforeach()
  set(QuorvelOpenCV_FOUND TRUE)
  return()
endif()

find_path(QuorvelOpenCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
set(_quorvel_cv_missing "")
foreach(m ${_quorvel_cv_modules})
  find_library(QuorvelOpenCV_${m}_LIBRARY NAMES opencv_${m})
  if(NOT QuorvelOpenCV_${m}_LIBRARY)
    list(APPEND _quorvel_cv_missing ${m})
  endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QuorvelOpenCV
  REQUIRED_VARS QuorvelOpenCV_INCLUDE_DIR QuorvelOpenCV_core_LIBRARY
                QuorvelOpenCV_imgproc_LIBRARY QuorvelOpenCV_imgcodecs_LIBRARY
                QuorvelOpenCV_videoio_LIBRARY)

if(QuorvelOpenCV_FOUND)
  foreach(m ${_quorvel_cv_modules})
    if(NOT TARGET quorvel::opencv_${m})
      add_library(quorvel::opencv_${m} UNKNOWN IMPORTED)
      # SYSTEM keeps OpenCV's own warnings out of our builds.
      set_target_properties(quorvel::opencv_${m} PROPERTIES
        IMPORTED_LOCATION "${QuorvelOpenCV_${m}_LIBRARY}"
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${QuorvelOpenCV_INCLUDE_DIR}"
        INTERFACE_INCLUDE_DIRECTORIES "${QuorvelOpenCV_INCLUDE_DIR}")
    endif()
  endforeach()
  target_link_libraries(quorvel::opencv_imgproc INTERFACE quorvel::opencv_core)
  target_link_libraries(quorvel::opencv_imgcodecs INTERFACE quorvel::opencv_imgproc)
  target_link_libraries(quorvel::opencv_videoio INTERFACE quorvel::opencv_imgcodecs)
  target_link_libraries(quorvel::opencv_calib3d INTERFACE quorvel::opencv_imgproc)
endif()
