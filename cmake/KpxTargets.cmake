# Helpers shared by every target of the project.

# Every target is compiled with the full warning set; KPX_WARNINGS_AS_ERRORS (ON in the presets
# and in CI, OFF for anyone else's plain configure) makes them errors, so that a compiler newer
# or older than ours warns a user without failing their build.
#
# GCC 12 at -O3 (the Release default) reports overlaps in std::string code that it inlined from
# libstdc++ ("accessing 9223372036854775810 or more bytes ... may overlap"): GCC bug 105329,
# fixed in GCC 13. The overlap cannot happen; -Wrestrict is off for exactly those compilers, so
# the code keeps its optimisation and every other warning.
function(kpx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${KPX_WARNINGS_AS_ERRORS}>:-Werror>
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()

# The platform layer is one of two implementation files; nothing else tests the platform.
if(WIN32)
  set(KPX_PLATFORM windows)
else()
  set(KPX_PLATFORM posix)
endif()

# On Windows, a VERSIONINFO resource with the project's version and DESCRIPTION, so that the
# file's properties say which build it is. Nothing elsewhere.
#   kpx_version_resource(TARGET DESCRIPTION)
function(kpx_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(rc_file_type VFT_APP)
    set(rc_file_name ${target}.exe)
  else()
    set(rc_file_type VFT_DLL)
    set(rc_file_name ${target}.kpx)
  endif()
  set(rc_name ${target})
  set(rc_description "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# A static library of project code: warnings, the project root as include root.
function(kpx_add_library name)
  add_library(${name} STATIC ${ARGN})
  kpx_warnings(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A plug-in module: the shared library NAME.kpx, exporting AutoRegister and nothing else.
# SHARED_RUNTIME links it against the shared C++ runtime even with KPX_STATIC_RUNTIME, for tests
# that must reach the module's allocations through their host's runtime.
#   kpx_add_plugin(NAME SOURCES file... LIBS lib... [DESCRIPTION text] [SHARED_RUNTIME])
function(kpx_add_plugin name)
  cmake_parse_arguments(ARG "SHARED_RUNTIME" "DESCRIPTION" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_DESCRIPTION)
    set(ARG_DESCRIPTION "${name} plug-in module")
  endif()
  add_library(${name} MODULE ${ARG_SOURCES}
              ${PROJECT_SOURCE_DIR}/common/module_main_${KPX_PLATFORM}.cpp)
  kpx_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".kpx"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  kpx_version_resource(${name} "${ARG_DESCRIPTION}")
  if(NOT ARG_SHARED_RUNTIME)
    kpx_static_runtime(${name})
  endif()
  kpx_memory_copy(${name})
  if(WIN32)
    # The .def file exports the stdcall AutoRegister by its undecorated name.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/plugin.def)
  else()
    # A version script hides every other symbol, templates' unique symbols included, so that
    # the module really unloads.
    target_link_options(${name} PRIVATE
      "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/plugin.map")
    # Sanitizer builds leave the runtime's symbols for the executable to resolve.
    if(NOT KPX_PLUGIN_ALLOW_UNDEFINED)
      target_link_options(${name} PRIVATE "LINKER:--no-undefined")
    endif()
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS
                 ${PROJECT_SOURCE_DIR}/cmake/plugin.map)
  endif()
endfunction()
