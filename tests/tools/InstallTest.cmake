# Installs the build into a fresh prefix and imports the bundled example with the installed runner,
# which must find the installed host libraries and plug-in by itself.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DRUNNER=<relative to PREFIX> -DEXAMPLE=... -P InstallTest.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH "${PREFIX}/${RUNNER}" import "${EXAMPLE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed runner failed (${result}):\n${output}${errors}")
endif()
if(NOT output MATCHES "\n +Car +Transform3D")
  message(FATAL_ERROR "the installed runner's scene lacks the car:\n${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
