# The kit (cmake --workflow --preset kit): one ZIP for a mixed fleet, with a
# build of each architecture, each in a folder of its own, and a collect.cmd
# that runs every build the machine can run (packaging/windows/kit.py).
#
# This project makes no program of its own: its configure step configures each
# build's own preset, its build step builds them, its tests are their suites
# (under Wine here), and its target kit-zip packs each build as its own
# package preset does and then the kit from those ZIPs, into
# build/kit/package. The builds stay in their own trees (build/PRESET), so a
# build made before is only brought up to date.
#
# Which builds: an x86 and an x86-64 one, the architectures the MinGW-w64
# toolchains here make. The UCRT build is left out: its probes make the same
# GDI calls and its reports are checked byte for byte against the msvcrt
# build's (VARNEK_SAME_REPORTS_AS), so it would add files but no difference a
# report can show. A Windows host adds the Visual Studio builds, ARM64 among
# them, with -DVARNEK_KIT_PRESETS=... .
set(VARNEK_KIT_PRESETS mingw-gcc-x86 mingw-gcc CACHE STRING
    "The presets whose builds the kit holds, each in a folder named for its build")
set(VARNEK_KIT_COMPARE_FROM mingw-gcc-x86 CACHE STRING
    "The preset whose varnek-compare.exe the kit holds at its top: one that runs on every Windows the kit supports")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
enable_testing()

# The ZIP that the preset's package preset makes, and its build's name, as
# its build tree's CPack configuration gives them.
function(varnek_kit_package preset zip_variable build_variable)
  set(config ${CMAKE_SOURCE_DIR}/build/${preset}/CPackConfig.cmake)
  if(NOT EXISTS ${config})
    message(FATAL_ERROR "The kit: ${preset} makes no package (no ${config})")
  endif()
  include(${config})
  set(${zip_variable} ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip PARENT_SCOPE)
  string(REPLACE "varnek-${PROJECT_VERSION}-windows-" "" build ${CPACK_PACKAGE_FILE_NAME})
  set(${build_variable} ${build} PARENT_SCOPE)
endfunction()

if(NOT VARNEK_KIT_COMPARE_FROM IN_LIST VARNEK_KIT_PRESETS)
  message(FATAL_ERROR "VARNEK_KIT_COMPARE_FROM (${VARNEK_KIT_COMPARE_FROM}) is not among VARNEK_KIT_PRESETS")
endif()
set(zips)
set(pack_commands)
foreach(preset IN LISTS VARNEK_KIT_PRESETS)
  message(STATUS "The kit: configuring ${preset}")
  execute_process(COMMAND ${CMAKE_COMMAND} --preset ${preset} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The kit: configuring ${preset} failed")
  endif()
  varnek_kit_package(${preset} zip build)
  list(APPEND zips ${zip})
  if(preset STREQUAL VARNEK_KIT_COMPARE_FROM)
    set(compare_from ${build})
  endif()
  add_custom_target(kit-build-${preset} ALL
                    COMMAND ${CMAKE_COMMAND} --build --preset ${preset}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} USES_TERMINAL VERBATIM)
  add_test(NAME ${preset} COMMAND ${CMAKE_CTEST_COMMAND} --preset ${preset} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  list(APPEND pack_commands COMMAND ${CMAKE_CPACK_COMMAND} --preset ${preset})
endforeach()

set(kit ${CMAKE_BINARY_DIR}/package/varnek-${PROJECT_VERSION}-windows-kit.zip)
add_custom_target(kit-zip
                  ${pack_commands}
                  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/packaging/windows/kit.py
                          --compare-from ${compare_from} --version ${PROJECT_VERSION} ${kit} ${zips}
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} USES_TERMINAL VERBATIM)
