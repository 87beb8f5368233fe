# Strict warnings for every target of ours. They are errors only where asked
# for: CI asks (VARNEK_WARNINGS_AS_ERRORS=ON in its environment, or the cache
# variable of the same name), so that it refuses every warning of every
# compiler it runs, while a user's own build with a newer compiler, which may
# find warnings ours never saw, still builds.
set(werror_default OFF)
if("$ENV{VARNEK_WARNINGS_AS_ERRORS}")
  set(werror_default ON)
endif()
option(VARNEK_WARNINGS_AS_ERRORS "Treat compiler warnings as errors (CI does)" ${werror_default})
set(CMAKE_COMPILE_WARNING_AS_ERROR ${VARNEK_WARNINGS_AS_ERRORS})

if(MSVC)
  # The UCRT's headers mark getenv, fopen and strerror deprecated (C4996); our
  # calls read a test's settings, open its log and name a failed write's
  # error, where the _s variants add nothing.
  add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
  add_compile_options(/W4 /permissive-)
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
                      -Wcast-qual -Wold-style-cast -Wundef -Wformat=2)
endif()
