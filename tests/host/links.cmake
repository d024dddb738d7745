target_link_libraries(${target} PRIVATE plexa_host ${OPENCV_IMGCODECS_LIBRARY} ${OPENCV_OBJDETECT_LIBRARY} ${HEIF_LIBRARY})
target_include_directories(${target} PRIVATE ${OPENCV_INCLUDE_DIR} ${EXIF_INCLUDE_DIR} ${HEIF_INCLUDE_DIR})
# HEIF fixtures are encoded at test time by heif-enc (Debian libheif-examples); the
# tool's end-to-end case runs the built plexa.
find_program(PLEXA_HEIF_ENC heif-enc REQUIRED)
target_compile_definitions(${target} PRIVATE PLEXA_TOOL="$<TARGET_FILE:plexa>" PLEXA_HEIF_ENC="${PLEXA_HEIF_ENC}")
add_dependencies(${target} plexa)
target_compile_definitions(${target} PRIVATE PLEXA_FACE_SET="${CMAKE_SOURCE_DIR}/tests/data/faces")
