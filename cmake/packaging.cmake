# cmake/packaging.cmake: installation rules and the Debian package.
#
# `cmake --install <build> --prefix <dir>` puts the program in bin/, its
# manual page in share/man/man1/ and the copyright file and the changelog in
# share/doc/karven/, beside the reference and the differences from MS-DOS
# that the page points to, the page and those documents gzip-compressed when
# gzip is at hand. `cpack -G DEB` in the build directory makes
# karven_2.00_<arch>.deb.

include(GNUInstallDirs)

install(TARGETS karven RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(KARVEN_GZIP gzip)
set(karven_doc_dir ${CMAKE_CURRENT_BINARY_DIR}/doc)

# karven_install_gzipped(SOURCE NAME DESTINATION): installs SOURCE as NAME.gz
# in DESTINATION, or as NAME when gzip is missing. -9n: the best compression,
# without the name and time stamp, so that the same file always compresses
# to the same bytes (as Debian's packages are compressed).
function(karven_install_gzipped source name destination)
  if(KARVEN_GZIP)
    add_custom_command(
      OUTPUT ${karven_doc_dir}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${karven_doc_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${karven_doc_dir}/${name}
      COMMAND ${KARVEN_GZIP} -9nf ${karven_doc_dir}/${name}
      DEPENDS ${source}
      COMMENT "Compressing ${name}"
      VERBATIM)
    add_custom_target(karven_gzip_${name} ALL DEPENDS ${karven_doc_dir}/${name}.gz)
    install(FILES ${karven_doc_dir}/${name}.gz DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
  endif()
endfunction()

karven_install_gzipped(${CMAKE_CURRENT_LIST_DIR}/../man/karven.1 karven.1 ${CMAKE_INSTALL_MANDIR}/man1)

# A package whose version has no Debian revision is a native one: its
# changelog is changelog.gz.
karven_install_gzipped(${CMAKE_CURRENT_LIST_DIR}/changelog changelog ${CMAKE_INSTALL_DOCDIR})

# The long reference, of which the manual page is the summary.
karven_install_gzipped(${CMAKE_CURRENT_LIST_DIR}/../docs/reference.md reference.md ${CMAKE_INSTALL_DOCDIR})
karven_install_gzipped(${CMAKE_CURRENT_LIST_DIR}/../docs/differences-from-ms-dos.md differences-from-ms-dos.md
  ${CMAKE_INSTALL_DOCDIR})

# The copyright file in Debian's machine-readable format, its licence text
# taken from LICENSE (from the permission notice on, each line indented by
# one blank and each empty line written as " .").
file(READ ${CMAKE_CURRENT_LIST_DIR}/../LICENSE karven_license)
string(REGEX REPLACE "^.*\n(Permission to use)" "\\1" karven_license_text "${karven_license}")
string(REGEX REPLACE "\n+$" "" karven_license_text "${karven_license_text}")
string(REPLACE "\n\n" "\n.\n" karven_license_text "${karven_license_text}")
string(REPLACE "\n" "\n " karven_license_text "${karven_license_text}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" karven_copyright_line "${karven_license}")
set(karven_copyright_holder "${CMAKE_MATCH_1}")
file(WRITE ${karven_doc_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: karven

Files: *
Copyright: ${karven_copyright_holder}
License: ISC
 ${karven_license_text}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)
install(FILES ${karven_doc_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME karven)
set(CPACK_PACKAGE_VERSION 2.00)
set(CPACK_PACKAGE_VENDOR "KARVEN")
set(CPACK_PACKAGE_CONTACT "KARVEN maintainers <karven@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FidoNet nodelist output formatter")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
if(NOT CPACK_GENERATOR)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KARVEN maintainers <karven@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts CPACK_PACKAGE_DESCRIPTION_SUMMARY on the Description line and
# indents these lines below it.
set(CPACK_PACKAGE_DESCRIPTION "KARVEN reads a weekly FidoNet nodelist (FTS-0005) and writes one net, a
shrunk nodelist of a zone, region or net, the entries that match a search
text, or its comment lines, in column, terse, positional, dialing-directory,
label or raw layouts. The output goes to a file, the terminal, or an
FTS-0001 mail packet that posts it to an echomail area.")

# libarchive is loaded when an archive is opened, so dpkg-shlibdeps, which
# reads what the program is linked with, cannot see it: it is named here.
find_program(KARVEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KARVEN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13 (>= 3.6)")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 11), libgcc-s1 (>= 3.0), libuchardet0 (>= 0.0.7), libarchive13 (>= 3.6), libsqlite3-0 (>= 3.20)")
endif()

include(CPack)
