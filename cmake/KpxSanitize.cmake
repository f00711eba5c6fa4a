# Sanitizer and fuzzing instrumentation, applied to every target of the build.
#
# KPX_SANITIZE: AddressSanitizer (leak checking included) and UndefinedBehaviorSanitizer, every
# finding fatal. The whole native suite runs under it.
# KPX_FUZZ: the same sanitizers plus libFuzzer's coverage instrumentation; the fuzz targets link
# the libFuzzer driver themselves (fuzz/CMakeLists.txt).
#
# The sanitizer runtimes are linked into executables only. A plug-in module instrumented with
# them therefore has undefined references that the executable resolves when it loads the module,
# so the plug-ins link without --no-undefined in these builds (KPX_PLUGIN_ALLOW_UNDEFINED).

if(NOT KPX_SANITIZE AND NOT KPX_FUZZ)
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KPX_SANITIZE and KPX_FUZZ need clang (use the sanitize or fuzz preset)")
endif()

set(KPX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
add_compile_options(${KPX_SANITIZER_FLAGS})
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  # Instrumented code at -O0 is several times slower; -O1 keeps stack traces exact enough and
  # lets the hostile-input tests (64 MiB blocks) run in seconds.
  add_compile_options(-O1)
endif()
add_link_options(-fsanitize=address,undefined)
if(KPX_FUZZ)
  # Coverage feedback for the library code; the driver itself comes with -fsanitize=fuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(KPX_PLUGIN_ALLOW_UNDEFINED ON)
