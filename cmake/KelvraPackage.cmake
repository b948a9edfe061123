# The Debian package, made by CPack from the install rules: `cpack -G DEB` in a build
# folder (scripts/package.sh builds one for it with Debian's build flags). Everything
# goes under /usr, the libraries it needs are found by dpkg-shlibdeps, and the
# programs are stripped as dh_strip strips them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvra)
set(CPACK_PACKAGE_VENDOR "Kelvra Developers")
set(CPACK_PACKAGE_CONTACT "Kelvra Developers <dev@kelvra.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "in-system programmer for KX flash microcontrollers")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvra programs the KX family of 8051-compatible flash microcontrollers\n"
    "(8 KB to 64 KB of flash) in their boot loader over a serial port: it\n"
    "loads and saves Intel HEX files, programs, reads, verifies and\n"
    "blank-checks the part, erases its flash blocks and reads and writes its\n"
    "protection.\n"
    "\n"
    "The package holds the desktop programmer kelvra, the command-line\n"
    "programmer kelvra-cli, kelvra-station, the window of a production\n"
    "line's operator with one tile per board, kelvra-sim, a simulated part\n"
    "for trying Kelvra without hardware, and kelvra-bench, which measures\n"
    "the operations against the serial line's own time.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# CPack's own stripping (CPACK_STRIP_FILES) leaves sections that Debian strips.
set(CPACK_KELVRA_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/KelvraStrip.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kelvra.invalid/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The Liberation fonts stand in for the window layout's Arial and Courier New.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)

include(CPack)
