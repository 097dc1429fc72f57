# The CMake package of the libraries others can use: `find_package(plmxml)` in another project
# gives plmxml::jt (the JT reader), plmxml::cad (the PLM XML document model) and plmxml::paths
# (the location policy the JT reader links). Each library's folder installs it into the export set
# plmxml-targets with its headers; this file installs the set and the configuration beside it.
include(CMakePackageConfigHelpers)
set(PLMXML_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/plmxml")
install(EXPORT plmxml-targets NAMESPACE plmxml:: DESTINATION ${PLMXML_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/plmxml-config.cmake.in
  ${PROJECT_BINARY_DIR}/plmxml-config.cmake INSTALL_DESTINATION ${PLMXML_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/plmxml-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/plmxml-config.cmake ${PROJECT_BINARY_DIR}/plmxml-config-version.cmake
  DESTINATION ${PLMXML_INSTALL_CMAKEDIR})
