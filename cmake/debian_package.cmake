# The Debian package: `cpack -G DEB` in the build folder packs what `cmake --install` puts in
# place (the programs, default.ini, the desktop entry, the icon, the manual page and the bash
# completion) under /usr, with the libraries the programs link as its dependencies.
set(KESTRUNE_PACKAGE_MAINTAINER "Orvane Kestrune maintainers <kestrune@orvane.com>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KESTRUNE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debugging information; the package does not need it.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "tuning and configuration tool for the KD440 AC servo drive")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Kestrune connects to a KD440 AC servo drive on a serial line, reads its configuration
registers, edits its basic properties, keeps whole configurations in .ovd files, writes them
back and stores them, resets the drive to factory defaults, captures and plots what the drive
records (a scope with zoom and a frequency characteristic), runs the position-loop test on the
drive's own pulse generator and shows and erases its fault history.
.
kestrune-cli runs the same drive commands without a window, for scripts and production lines,
on one drive or many at once. kd440-sim is a simulated drive that serves a pseudo-terminal, to
try the tool without hardware.]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KESTRUNE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.orvane.com)
# dpkg-shlibdeps (from dpkg-dev) names the packages of the libraries the programs link, with the
# versions they need; without it, the Debian 12 packages of what they link.
find_program(KESTRUNE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KESTRUNE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libqt6core6 (>= 6.4), \
libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6serialport6 (>= 6.4)")
endif()

include(CPack)
