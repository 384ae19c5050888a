# Installing the client with its manual page, and the Debian package built from the
# same install rules (cpack -G DEB, or `make deb`).
include(GNUInstallDirs)

# The manual page names the option defaults (TICKERLOOM_DEFAULT_URL, TICKERLOOM_DEFAULT_QUIC_URL).
set(TICKERLOOM_MAN_DIR ${CMAKE_BINARY_DIR}/man)
configure_file(${CMAKE_SOURCE_DIR}/man/tickerloom.1.in ${TICKERLOOM_MAN_DIR}/tickerloom.1 @ONLY)
# Compressed the way Debian ships manual pages: -n keeps name and time out, so the
# bytes depend on the text alone.
add_custom_command(OUTPUT ${TICKERLOOM_MAN_DIR}/tickerloom.1.gz
  COMMAND gzip -9 -n -f -k ${TICKERLOOM_MAN_DIR}/tickerloom.1
  DEPENDS ${TICKERLOOM_MAN_DIR}/tickerloom.1
  COMMENT "Compressing the manual page")
add_custom_target(tickerloom_man ALL DEPENDS ${TICKERLOOM_MAN_DIR}/tickerloom.1.gz)

# Installing and packaging take the tree as built (`make install` and `make deb` build the
# client first), so packaging never rebuilds the tests or benchmarks under a running ctest.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS tickerloom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TICKERLOOM_MAN_DIR}/tickerloom.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tickerloom)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tickerloom developers <tickerloom@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Terminal UI for MarrowTip market scanner")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Terminal UI for MarrowTip market scanner\n A keyboard-driven, full-screen terminal client for a live stock-market\n scanner feed over WebSocket (ws/wss) or QUIC.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends: computed by dpkg-shlibdeps from the libraries the binary links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps debug information; the package does not need it.
set(CPACK_STRIP_FILES ON)
include(CPack)
