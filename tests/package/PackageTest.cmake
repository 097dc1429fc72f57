# Installs the build into a folder of the build, moves the folder, and configures, builds and runs
# the project in downstream/ against it, as another project uses the package.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DSOURCE=... -DBINARY=... -DGENERATOR=... -DMAKE_PROGRAM=...
#         -DCXX=... -DBUILD_TYPE=... -DLINK_FLAGS=... -DDOCUMENT=... -DEXPECTED=<file> -P PackageTest.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${PREFIX}" "${PREFIX}-staged" "${BINARY}")
run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}-staged")
# The package finds its files relative to its own folder, wherever the tree was put.
file(RENAME "${PREFIX}-staged" "${PREFIX}")

run("configuring the downstream project" "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
  "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}" "-DCMAKE_PREFIX_PATH=${PREFIX}"
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
if(NOT output MATCHES "plmxml [0-9.]+ from ${PREFIX}/")
  message(FATAL_ERROR "the downstream project did not find the installed package:\n${output}")
endif()
run("building the downstream project" "${CMAKE_COMMAND}" --build "${BINARY}")
run("the downstream program" "${BINARY}/plmxml-count" "${DOCUMENT}")
file(READ "${EXPECTED}" expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the downstream program printed\n${output}\nnot what ${EXPECTED} holds:\n${expected}")
endif()
file(REMOVE_RECURSE "${PREFIX}" "${BINARY}")
