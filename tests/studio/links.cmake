target_link_libraries(${target} PRIVATE plexa_studio ${OPENCV_IMGCODECS_LIBRARY})
target_include_directories(${target} PRIVATE ${OPENCV_INCLUDE_DIR})
target_compile_definitions(${target} PRIVATE PLEXA_TOOL="$<TARGET_FILE:plexa>"
                           PLEXA_SAMPLE_PHOTOS="/usr/share/doc/opencv-doc/examples/data")
add_dependencies(${target} plexa)
