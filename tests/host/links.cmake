target_link_libraries(${target} PRIVATE plexa_host)
target_include_directories(${target} PRIVATE ${OPENCV_INCLUDE_DIR} ${EXIF_INCLUDE_DIR})
