# Installation and packages of the shipped files: kpxhost and the two modules.
#
# POSIX: `cmake --install` puts kpxhost in PREFIX/bin, the modules in PREFIX/lib/kpx (where an
# installed kpxhost looks for them: ../lib/kpx beside itself) and the README, CHANGELOG, example
# Treeline.ini and example pages in PREFIX/share/doc/kpxhost; `cpack` makes the Debian package
# kpxhost_VERSION_ARCH.deb of that tree under /usr.
# Windows: one flat folder, as the editor's plug-in folder and kpxhost.exe (which finds the
# modules beside itself) want it, with Treeline.ini, INSTALL.txt and the text files in Windows
# line ends; `cpack` makes kpx-plugins-VERSION-win32.zip of it.
# Every binary is stripped in the packages (CPACK_STRIP_FILES); `cmake --install --strip` does
# the same for an install.

if(NOT TARGET kpxhost)
  return()
endif()

if(WIN32)
  set(kpx_bin_dir .)
  set(kpx_plugin_dir .)
  set(kpx_doc_dir .)
  set(kpx_newlines CRLF)
else()
  include(GNUInstallDirs)
  set(kpx_bin_dir ${CMAKE_INSTALL_BINDIR})
  # Not CMAKE_INSTALL_LIBDIR, which may hold a multiarch folder: kpxhost looks in ../lib/kpx.
  set(kpx_plugin_dir lib/kpx)
  set(kpx_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kpxhost)
  set(kpx_newlines UNIX)
endif()

install(TARGETS kpxhost RUNTIME DESTINATION ${kpx_bin_dir})
install(TARGETS Treeline Markwell
        LIBRARY DESTINATION ${kpx_plugin_dir}
        RUNTIME DESTINATION ${kpx_plugin_dir})

# The text files in the platform's line ends, byte for byte otherwise; with CONFIGURE, @VAR@
# is replaced by the variable's value (the version).
#   kpx_package_text(SOURCE NAME [CONFIGURE])
set(kpx_texts ${PROJECT_BINARY_DIR}/package-texts)
function(kpx_package_text source name)
  file(READ ${source} text)
  if(ARGV2 STREQUAL "CONFIGURE")
    string(CONFIGURE "${text}" text @ONLY)
  endif()
  if(kpx_newlines STREQUAL "CRLF")
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  set(old_text)
  if(EXISTS ${kpx_texts}/${name})
    file(READ ${kpx_texts}/${name} old_text)
  endif()
  if(NOT old_text STREQUAL text)
    file(WRITE ${kpx_texts}/${name} "${text}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
kpx_package_text(${PROJECT_SOURCE_DIR}/packaging/Treeline.ini Treeline.ini)
kpx_package_text(${PROJECT_SOURCE_DIR}/README.md README.md)
kpx_package_text(${PROJECT_SOURCE_DIR}/CHANGELOG.md CHANGELOG.md)
install(FILES ${kpx_texts}/Treeline.ini ${kpx_texts}/README.md ${kpx_texts}/CHANGELOG.md
        DESTINATION ${kpx_doc_dir})
if(WIN32)
  kpx_package_text(${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt INSTALL.txt CONFIGURE)
  install(FILES ${kpx_texts}/INSTALL.txt DESTINATION ${kpx_doc_dir})
endif()
# The example pages as they are (their bytes are what the examples show).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${kpx_doc_dir}/examples)

set(CPACK_PACKAGE_NAME kpxhost)
set(CPACK_PACKAGE_VENDOR "Treeline and Markwell developers")
set(CPACK_PACKAGE_CONTACT "Treeline and Markwell developers <kpx@example.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Treeline and Markwell plug-ins for the HTML editor, with the kpxhost reference host")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME kpx-plugins-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: from the libraries that the binaries link, through dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Treeline outlines the functions and procedures of script blocks (JavaScript, VBScript,\n"
    "PHP). Markwell rewrites META tags, checks TITLE text and splits DOCTYPE declarations.\n"
    "kpxhost loads the modules as the editor does and runs their hooks on pages from the\n"
    "command line (outline, check, doctype, meta) or through a JSON-lines test bench.")
endif()
include(CPack)
