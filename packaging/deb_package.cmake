# `cpack -G DEB` in a build folder makes a Debian package of what
# `cmake --install` installs. Its dependencies are the shared libraries the
# programs link (found by dpkg-shlibdeps: libfltk1.3, libcurl4, libpcre2-16-0,
# libicu72, libcairo2 and libpango-1.0-0 for dalvex-cli --plot, libsqlite3-0
# once a program links the history store, ...) and the font the window draws
# its Chinese captions with.

set(CPACK_PACKAGE_NAME dalvex)
set(CPACK_PACKAGE_VENDOR "The Dalvex developers")
set(CPACK_PACKAGE_CONTACT "The Dalvex developers <dalvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Type a fund code, optionally a date range, and press the query button: Dalvex\n\
downloads the fund's name and net-value history from the public fund-data\n\
service and shows, for Monday to Friday, the percentage of days on which the\n\
net value rose and fell, and how many days were counted.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font draws the window's Chinese captions (fontconfig finds it); HTTPS
# needs the certificate store.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, fontconfig, ca-certificates")

include(CPack)
