# Cross-compiling for 32-bit Windows with Debian's mingw-w64 i686 toolchain; the tests run
# under Wine through ctest.
#
# The -posix compilers are required: the -win32 flavour has no std::mutex and GoogleTest does
# not build with it. Every binary links the C and C++ runtimes statically, so that it imports
# only Windows system DLLs (KERNEL32.dll, msvcrt.dll).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KPX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KPX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KPX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KPX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KPX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2, which every processor that runs a current Windows has, for the scanners' 16-byte vector
# tests. The editor may call a hook on a stack aligned to 4 bytes only, so functions that keep
# vectors on the stack realign it themselves.
set(CMAKE_C_FLAGS_INIT "-msse2 -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mstackrealign")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# ctest runs every add_test(NAME ... COMMAND target) through Wine, and so does test discovery;
# wine-run.sh runs a program again when Wine itself crashes as it exits.
find_program(KPX_WINE wine)
if(KPX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
