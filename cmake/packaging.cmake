# The Debian package: `cpack -G DEB` in a build tree makes horavant_<version>_<arch>.deb
# with both programs, the desktop entry, the icons, the man pages (gzipped), the
# AppStream data and the copyright file; its Depends come from the shared libraries.
# scripts/check-package.sh builds it and puts it through its validators.

set(HORAVANT_MAINTAINER "The Horavant developers <horavant@example.org>"
    CACHE STRING "Maintainer of the Debian package, as: Name <address>")

# Installed by `cmake --install` too: they belong to a desktop program wherever it is.
set(HV_MAINTAINER "${HORAVANT_MAINTAINER}")
configure_file(data/debian/changelog.in "${CMAKE_BINARY_DIR}/generated/changelog" @ONLY)
install(FILES data/debian/copyright "${CMAKE_BINARY_DIR}/generated/changelog"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/horavant)
install(FILES data/org.horavant.horavant.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME horavant)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${HORAVANT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen analog desk clock in the manner of an old DOS program")
# Wrapped for terminals of 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Horavant is an analog desk clock as an old DOS program for a 16-colour EGA"
  "or VGA screen showed it, with all its texts in German: a round dial with a"
  "red band that steps round the rim once per second, minute and hour hands,"
  "and, as chosen, the date, the time as text, a tick every 15 seconds and a"
  "chime at the full hour."
  "."
  "It opens at its title screen and a menu bar; 'horavant --clock --date"
  "--digital' goes straight to the clock. The package also holds horavant-sim,"
  "which runs the program in virtual time from a script and writes screenshots.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Man pages and the changelog compressed as Debian wants them, in the package only.
find_program(HV_GZIP gzip REQUIRED)
set(CPACK_HV_GZIP "${HV_GZIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/compress-docs.cmake")
include(CPack)
