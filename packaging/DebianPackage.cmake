# The Debian package (CPack's DEB generator): `cpack -G DEB` in a build tree
# writes vellumark_<version>-<revision>_<arch>.deb from what `cmake --install`
# installs, under /usr. scripts/package runs it.

set(VELLUMARK_PACKAGE_MAINTAINER "The Vellumark developers <vellumark@example.org>"
  CACHE STRING "Maintainer field of the Debian package: name <address>")
set(VELLUMARK_PACKAGE_REVISION 1 CACHE STRING "Debian revision of the package")
set(CPACK_DEBIAN_PACKAGE_VERSION_FULL ${PROJECT_VERSION}-${VELLUMARK_PACKAGE_REVISION})

# Debian's copyright file and changelog, in the package's documentation folder.
set(_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vellumark)
configure_file(changelog.Debian.in ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian.gz
  COMMAND gzip -9nf -k ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian)
add_custom_target(vellumark-changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian.gz)
install(FILES copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.Debian.gz DESTINATION ${_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellumark)
set(CPACK_PACKAGE_VENDOR "The Vellumark developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELLUMARK_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELLUMARK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "browser for the RV.dat archive of the game Rhunevale
Vellumark opens the game's single data archive read-only, lists every entry
in a sortable list and classifies every entry in a background scan with live
counts. It previews textures decoded from the game's own DXT containers or
any other entry as a hex dump, and exports images (PNG, BMP, JPEG, TIFF) or
raw bytes.
.
vellumark-cli offers the same core on the command line, with JSON output
for scripts.")
# The libraries come from dpkg-shlibdeps (Qt for the window; ISA-L,
# libjpeg-turbo and libtiff, which every export encodes through, for both
# programs). Qt's platform plugins are loaded at run time, so no library
# names them: the window needs them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(VELLUMARK_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # Play Sound goes through Qt Multimedia's GStreamer backend, which finds its
  # elements at run time: decodebin and audioconvert (base), the MP3 parser
  # and decoder (good) and an audio output.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio | gstreamer1.0-alsa")
endif()

include(CPack)
