# The Debian package (scripts/package): cpack -G DEB in a build folder makes
# penwright_<version>_amd64.deb from the install rules.
# The package is made from what is built; making it builds nothing more (the
# package test runs it in a build folder whose tests are running).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME penwright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Penwright maintainers <maintainers@penwright.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "newsletter sender and mailing-list request watcher")
set(CPACK_PACKAGE_DESCRIPTION
    "Penwright writes newsletters and sends them to the subscribers of your\n"
    "mailing lists through an SMTP server. The Sifter watches a POP3 mailbox\n"
    "for subscribe and unsubscribe requests and keeps the lists up to date.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # penwright_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, found by dpkg-shlibdeps; xdg-open opens
# documents and the help.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
