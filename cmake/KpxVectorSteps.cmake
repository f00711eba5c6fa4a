# The two vector steps of the scans that the compiler's generic vector operations cannot say
# (common/unit_vectors.h): SSE2's instructions on x86, plain code on any other processor, or on
# x86 when asked for (-DKPX_VECTOR_STEPS=plain), to test that form. The choice is one generated
# header, kpx_vector_steps.h, on every target's include path.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^([xX]86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(kpx_vector_steps_default sse2)
else()
  set(kpx_vector_steps_default plain)
endif()
set(KPX_VECTOR_STEPS ${kpx_vector_steps_default} CACHE STRING
    "The scans' processor-specific vector steps: sse2 (x86) or plain")
set_property(CACHE KPX_VECTOR_STEPS PROPERTY STRINGS sse2 plain)
if(NOT KPX_VECTOR_STEPS MATCHES "^(sse2|plain)$")
  message(FATAL_ERROR "KPX_VECTOR_STEPS must be sse2 or plain, not '${KPX_VECTOR_STEPS}'")
endif()
configure_file(${PROJECT_SOURCE_DIR}/common/kpx_vector_steps.h.in
               ${PROJECT_BINARY_DIR}/generated/kpx_vector_steps.h @ONLY)
# The same choice for the VBScript scan's wide steps over bytes (common/wide_bytes_*.h).
configure_file(${PROJECT_SOURCE_DIR}/common/kpx_wide_bytes.h.in
               ${PROJECT_BINARY_DIR}/generated/kpx_wide_bytes.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)
