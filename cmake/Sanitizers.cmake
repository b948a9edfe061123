# KELVRA_SANITIZE builds every target with these sanitizers, in -fsanitize's
# spelling (address,undefined). The first finding ends the program, so a test
# that trips one fails instead of printing a warning nobody reads.
set(KELVRA_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined")
if(KELVRA_SANITIZE)
  add_compile_options(-fsanitize=${KELVRA_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KELVRA_SANITIZE})
endif()

# KELVRA_FUZZ (clang only) instruments all code for libFuzzer's coverage and
# builds tests/fuzz's targets as fuzzers beside their corpus replays.
option(KELVRA_FUZZ "Build the libFuzzer targets; needs clang" OFF)
if(KELVRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KELVRA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
