# The run-probes target: runs every probe built here and prints its report
# under a one-line title. The probes themselves print nothing but the report.
# Where this host cannot run the build's programs, it says so instead.
get_property(probes GLOBAL PROPERTY VARNEK_PROBES)
list(FILTER probes EXCLUDE REGEX "^(double|test)-")
set(run_commands)
if(VARNEK_CANNOT_RUN)
  set(run_commands COMMAND ${CMAKE_COMMAND} -E echo "The probes are built but not run: ${VARNEK_CANNOT_RUN}")
else()
  foreach(probe IN LISTS probes)
    list(APPEND run_commands
         COMMAND ${CMAKE_COMMAND} -E echo "== $<TARGET_FILE_NAME:${probe}> (${VARNEK_PLATFORM_TITLE}) =="
         COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${probe}>
         COMMAND ${CMAKE_COMMAND} -E echo "")
  endforeach()
endif()
add_custom_target(run-probes ${run_commands} COMMENT "Running the probes" USES_TERMINAL VERBATIM)
add_dependencies(run-probes ${probes})
