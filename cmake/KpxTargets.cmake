# Helpers shared by every target of the project.

# Warnings are errors on every compiler we build with.
function(kpx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# The platform layer is one of two implementation files; nothing else tests the platform.
if(WIN32)
  set(KPX_PLATFORM windows)
else()
  set(KPX_PLATFORM posix)
endif()

# A static library of project code: warnings, the project root as include root.
function(kpx_add_library name)
  add_library(${name} STATIC ${ARGN})
  kpx_warnings(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A plug-in module: the shared library NAME.kpx, exporting AutoRegister and nothing else.
#   kpx_add_plugin(NAME SOURCES file... LIBS lib...)
function(kpx_add_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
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
