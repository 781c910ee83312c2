# The Debian package, made by CPack from the install layout (scripts/package):
# brovana_<version>_<architecture>.deb, a native package whose dependencies on shared libraries
# are found by dpkg-shlibdeps.
set(BROVANA_PACKAGE_MAINTAINER "Quendel <packaging@brovana.app>" CACHE STRING
    "Maintainer of the Debian package")

# The documentation every Debian package carries: copyright and the compressed changelog.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/brovana)
execute_process(COMMAND date -u -R -d ${BROVANA_RELEASE_DATE}
    OUTPUT_VARIABLE BROVANA_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nc changelog > changelog.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_custom_target(brovana_package_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brovana)
set(CPACK_PACKAGE_VENDOR Quendel)
set(CPACK_PACKAGE_VERSION ${BROVANA_VERSION})
set(CPACK_PACKAGE_CONTACT ${BROVANA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point of sale and back office for restaurants")
set(CPACK_PACKAGE_DESCRIPTION
"Brovana is the point of sale and back office of a restaurant: the register, the
kitchen, tables, reservations, deliveries, menu, stock, suppliers, customers,
staff, accounts and reports. It keeps selling when the server cannot be
reached: each outlet has an encrypted copy on the terminal, and changes made
offline are sent in order when the server is back.
.
The package holds the program, brovanactl (a command-line tool for support and
scripting) and brovana-sandbox (a local server with a demonstration restaurant,
for trying the program and for tests).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME brovana)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://brovana.app)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see it: Qt's SVG image plugin draws the icons.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
