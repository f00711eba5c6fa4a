# Checks a Windows binary as the editor's loader will see it: a 32-bit x86 PE image, a DLL for
# a plug-in, exporting exactly the expected names, importing Windows system DLLs only (the C
# and C++ runtimes are linked in statically).
# With VERSION, its version resource must give that FileVersion and ProductVersion.
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DFILE=... -DMODE=plugin|host [-DVERSION=x.y.z]
#         -P pe_image.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${FILE}")
endif()

if(NOT out MATCHES "file format pei-i386")
  message(FATAL_ERROR "${FILE} is not a 32-bit x86 PE image")
endif()
if(NOT out MATCHES "\nMagic[ \t]+010b")
  message(FATAL_ERROR "${FILE} has no PE32 optional header")
endif()
string(REGEX MATCH "\nCharacteristics (0x[0-9a-fA-F]+)" _ "${out}")
math(EXPR is_dll "${CMAKE_MATCH_1} & 0x2000")
if(MODE STREQUAL "plugin" AND is_dll EQUAL 0)
  message(FATAL_ERROR "${FILE} is not a DLL")
elseif(MODE STREQUAL "host" AND NOT is_dll EQUAL 0)
  message(FATAL_ERROR "${FILE} is a DLL, not an executable")
endif()

# Exported names: the rows of the name table, up to the first empty line after it.
set(exports)
string(FIND "${out}" "[Ordinal/Name Pointer] Table" at)
if(at GREATER -1)
  string(SUBSTRING "${out}" ${at} -1 table)
  string(FIND "${table}" "\n\n" end)
  string(SUBSTRING "${table}" 0 ${end} table)
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" rows "${table}")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${row}")
    list(APPEND exports ${name})
  endforeach()
endif()
list(SORT exports)
if(MODE STREQUAL "plugin")
  set(expected AutoRegister)
else()
  set(expected RegisterEditPlugin RegisterInclusion RegisterParseAssemblePlugins
               RegisterTypeEditPlugin RegisterTypeValidatePlugin RegisterValidatePlugin)
endif()
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "${FILE} exports [${exports}], expected [${expected}]")
endif()

# Imported DLLs.
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${out}")
set(system_dlls kernel32.dll msvcrt.dll advapi32.dll user32.dll ntdll.dll shell32.dll)
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST system_dlls)
    message(FATAL_ERROR "${FILE} imports ${dll}, which is not a Windows system DLL")
  endif()
endforeach()

# The version resource: each key is a UTF-16LE string, its value follows after the NUL and
# padding to a 4-byte boundary.
function(utf16_hex text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()
if(VERSION)
  file(READ ${FILE} image HEX)
  utf16_hex("${VERSION}" version_hex)
  foreach(key IN ITEMS FileVersion ProductVersion)
    utf16_hex("${key}" key_hex)
    if(NOT image MATCHES "${key_hex}0000(0000)?${version_hex}0000")
      message(FATAL_ERROR "${FILE} has no version resource with ${key} ${VERSION}")
    endif()
  endforeach()
endif()
