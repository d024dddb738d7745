# Install rules, the CMake package (find_package(Plexa) -> Plexa::engine), the
# pkg-config file and the Debian package of `cpack -G DEB`.
include(CMakePackageConfigHelpers)

install(TARGETS plexa_engine EXPORT PlexaTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(dir ${PLEXA_ENGINE_DIRS})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/plexa/${dir}
          FILES_MATCHING PATTERN "*.h")
endforeach()
install(TARGETS Plexa LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PLEXA_JVM_JAR} DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
if(PLEXA_HOST)
  install(TARGETS plexa RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS plexa_jnihost LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS plexa_imgcodecs plexa_heif LIBRARY DESTINATION ${PLEXA_MODULE_INSTALL_DIR})
endif()

set(PLEXA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Plexa)
set_target_properties(plexa_engine PROPERTIES EXPORT_NAME engine)
install(EXPORT PlexaTargets NAMESPACE Plexa:: DESTINATION ${PLEXA_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/PlexaConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/PlexaConfig.cmake INSTALL_DESTINATION ${PLEXA_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/PlexaConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/PlexaConfig.cmake ${CMAKE_BINARY_DIR}/PlexaConfigVersion.cmake
        DESTINATION ${PLEXA_CMAKE_DIR})
# The prefix relative to the file itself, so that the installed tree can move.
file(RELATIVE_PATH PLEXA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/plexa.pc.in ${CMAKE_BINARY_DIR}/plexa.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/plexa.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(CPACK_PACKAGE_NAME plexa)
set(CPACK_PACKAGE_CONTACT "Plexa developers <plexa@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Automatic photo collages: engine library, JNI bridge and the plexa tool")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the binaries link, from dpkg-shlibdeps; the face cascade and,
# for `plexa demo`, the sample photographs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "opencv-data, opencv-doc")
include(CPack)
