# `cmake --install`: the program in bin/, the systemd user unit where systemd looks for units
# installed with software (lib/systemd/user under the prefix), the manual page and the
# package's documents. `cpack -G DEB` builds pio_<version>_amd64.deb from the same install.
include(GNUInstallDirs)

install(TARGETS pio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The unit names the installed program: the prefix is known only when installing
# (`--prefix`, or /usr inside the package), so the unit is written then.
# Quoted, with "%" doubled, so that a prefix holding a space or a "%" still names the program.
install(CODE "
  set(PIO_INSTALLED_BINARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pio\")
  string(REPLACE \"%\" \"%%\" PIO_INSTALLED_BINARY \"\${PIO_INSTALLED_BINARY}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/dist/pio.service.in\" \"${CMAKE_BINARY_DIR}/install-unit/pio.service\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/install-unit/pio.service DESTINATION lib/systemd/user)

# Compressed as Debian ships them (no name or time stamp, so the bytes repeat).
set(PIO_DIST_GZ)
foreach(doc IN ITEMS pio.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/${doc}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
                     COMMAND sh -c "gzip -9n -c '${CMAKE_SOURCE_DIR}/dist/${doc}' > '${CMAKE_BINARY_DIR}/dist/${doc}.gz'"
                     DEPENDS ${CMAKE_SOURCE_DIR}/dist/${doc} VERBATIM)
  list(APPEND PIO_DIST_GZ ${CMAKE_BINARY_DIR}/dist/${doc}.gz)
endforeach()
add_custom_target(pio-docs ALL DEPENDS ${PIO_DIST_GZ})
install(FILES ${CMAKE_BINARY_DIR}/dist/pio.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/dist/changelog.gz ${CMAKE_SOURCE_DIR}/dist/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pio)

set(CPACK_PACKAGE_NAME pio)
set(CPACK_PACKAGE_VERSION 16)
set(CPACK_PACKAGE_CONTACT "Pio developers <pio@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pio developers <pio@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resident patrol of a 2ch-style bulletin board")
# The synopsis is the summary; these are the lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Pio re-reads the threads you track when they grow and saves each as a page\nwith its pictures; it searches registered boards for new threads by keyword.\nIt runs as a systemd user service; commands are handed to the running program.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Depends from the libraries the program links (libcurl, libstdc++, libc).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
