# cmake/packaging.cmake: installation rules and the Debian package.
#
# `cmake --install <build> --prefix <dir>` puts the program in bin/ and its
# manual page, gzip-compressed when gzip is at hand, in share/man/man1/.
# `cpack -G DEB` in the build directory makes karven_2.00_<arch>.deb.

include(GNUInstallDirs)

install(TARGETS karven RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(KARVEN_MAN_PAGE ${CMAKE_CURRENT_LIST_DIR}/../man/karven.1)
find_program(KARVEN_GZIP gzip)
if(KARVEN_GZIP)
  # -n leaves the name and time stamp out of the archive, so the same page
  # always compresses to the same bytes.
  set(man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
  add_custom_command(
    OUTPUT ${man_dir}/karven.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${KARVEN_MAN_PAGE} ${man_dir}/karven.1
    COMMAND ${KARVEN_GZIP} -9nf ${man_dir}/karven.1
    DEPENDS ${KARVEN_MAN_PAGE}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(karven_man ALL DEPENDS ${man_dir}/karven.1.gz)
  install(FILES ${man_dir}/karven.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${KARVEN_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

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

find_program(KARVEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KARVEN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 11), libgcc-s1 (>= 3.0), libarchive13 (>= 3.6)")
endif()

include(CPack)
