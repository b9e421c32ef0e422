# SPDX-License-Identifier: GPL-3.0-or-later
# The install layout and the Debian package: the game in bin/, its data in share/dustline/assets
# (found from the executable's own place, engine/storage/AssetsDir.cpp), the desktop entry, AppStream
# metainfo, icons, the man page and the licence, and CPack's .deb of all of it.

set(DL_APP_ID org.dustline.Dustline)
set(DL_PACKAGE_MAINTAINER "Dustline developers <dustline@dustline.invalid>" CACHE STRING
  "Maintainer field of the Debian package (name <address>)")
set(DL_HOMEPAGE "https://dustline.invalid" CACHE STRING
  "The project's web address; the metainfo's screenshots are packaging/screenshots/ published there")
set(DL_PKG ${DL_ROOT}/packaging)
configure_file(${DL_PKG}/${DL_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/packaging/${DL_APP_ID}.metainfo.xml @ONLY)

install(TARGETS dustline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${DL_ROOT}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dustline/assets)
install(FILES ${DL_PKG}/${DL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${DL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${DL_PKG}/icons/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${DL_APP_ID}.png)
endforeach()

# Man pages and the changelog are installed compressed, as Debian has them; -n keeps the archive
# free of names and times, so a rebuild gives the same bytes.
function(dl_gzip src out)
  add_custom_command(OUTPUT ${out} COMMAND gzip -9nc ${src} > ${out} DEPENDS ${src} VERBATIM)
endfunction()
set(DL_GZ ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${DL_GZ})
dl_gzip(${DL_PKG}/dustline.6 ${DL_GZ}/dustline.6.gz)
dl_gzip(${DL_PKG}/changelog ${DL_GZ}/changelog.gz)
add_custom_target(dl_packaging_files ALL DEPENDS ${DL_GZ}/dustline.6.gz ${DL_GZ}/changelog.gz)
install(FILES ${DL_GZ}/dustline.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${DL_PKG}/copyright ${DL_GZ}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/dustline)

# The .deb: cpack -G DEB in the build folder (tests/install/package.sh does it in a temporary one).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dustline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${DL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DL_PACKAGE_MAINTAINER})
file(READ ${DL_PKG}/description.txt CPACK_PACKAGE_DESCRIPTION)
string(STRIP "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION)
# Debian keeps a game's program in /usr/games: the package moves it there from bin/.
set(CPACK_PRE_BUILD_SCRIPTS ${DL_PKG}/DebianLayout.cmake)
# The shared libraries the binary links come from dpkg-shlibdeps; the font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
