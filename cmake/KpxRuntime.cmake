# The C++ runtime of the shipped binaries.
#
# KPX_STATIC_RUNTIME links libstdc++ into kpxhost and into every plug-in module, so that no
# process loads libstdc++.so for them: start-up saves the loader's work on that library and its
# resident pages. A module links its copy with --exclude-libs,ALL: none of the runtime's symbols
# is exported, each module keeps a private copy that unloads with it, and the module still
# exports AutoRegister alone. The unwinder (libgcc_s) stays shared on purpose: an exception that
# a host callback throws through a module's frames is unwound by one unwinder, which the
# module's private runtime then asks to enter its barrier; two unwinders in one process cannot
# hand an exception to each other, and the process would end. On by default for native builds
# with libstdc++; sanitizer and fuzzing builds cannot use it (their runtimes expect the shared
# libstdc++) and leave it off. The Windows toolchain file links everything with -static already.

# The module's end of the private runtime (common/static_runtime_posix.cpp) is written for
# GCC's libstdc++, which both g++ and Debian's clang use.
set(kpx_static_runtime_default OFF)
if(NOT WIN32 AND NOT KPX_SANITIZE AND NOT KPX_FUZZ)
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("#include <cstddef>
#ifndef __GLIBCXX__
#error not libstdc++
#endif
int main() { return 0; }" KPX_HAVE_LIBSTDCXX)
  set(kpx_static_runtime_default ${KPX_HAVE_LIBSTDCXX})
endif()
option(KPX_STATIC_RUNTIME "Link the C++ runtime into kpxhost and the plug-in modules (POSIX)"
       ${kpx_static_runtime_default})
if(KPX_STATIC_RUNTIME AND NOT WIN32)
  if(KPX_SANITIZE OR KPX_FUZZ)
    message(FATAL_ERROR "KPX_STATIC_RUNTIME cannot be combined with KPX_SANITIZE or KPX_FUZZ")
  endif()
  if(NOT KPX_HAVE_LIBSTDCXX)
    message(FATAL_ERROR "KPX_STATIC_RUNTIME needs GCC's libstdc++")
  endif()
endif()

# Links TARGET (kpxhost, or a plug-in module) against the static libstdc++ when the option is on.
#   kpx_static_runtime(TARGET)
function(kpx_static_runtime target)
  if(WIN32 OR NOT KPX_STATIC_RUNTIME)
    return()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "MODULE_LIBRARY")
    target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL")
    # Gives the private runtime's exception pool back when the module unloads.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/common/static_runtime_posix.cpp)
  endif()
endfunction()

# On Windows, TARGET copies memory with the project's own memmove and memcpy
# (common/memory_copy_windows.cpp) instead of the C runtime's; nothing elsewhere.
#   kpx_memory_copy(TARGET)
function(kpx_memory_copy target)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/common/memory_copy_windows.cpp)
  endif()
endfunction()
