# The Debian package, made by CPack from the install rules: `cpack -G DEB` in a build
# folder (scripts/package.sh builds one for it). Everything goes under /usr, the
# libraries it needs are found by dpkg-shlibdeps, and the programs are stripped.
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
    "programmer kelvra-cli, kelvra-sim, a simulated part for trying Kelvra\n"
    "without hardware, and kelvra-bench, which measures the operations\n"
    "against the serial line's own time.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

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
