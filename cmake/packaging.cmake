# `cmake --install` lays out bin/ (cli/, app/), share/applications and
# share/icons (res/) and share/vorun-converter/translations (translations/);
# `cpack -G DEB` wraps that in a Debian package.
set(CPACK_PACKAGE_NAME vorun-converter)
set(CPACK_PACKAGE_VENDOR "Velmorant")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velmorant ULK Converter: VORUN recordings to CSV, XLSX, MAT and HDF5")
set(CPACK_PACKAGE_CONTACT "Velmorant <support@velmorant.example>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vorun-converter)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Named as well as found by shlibdeps: the plot library of the preview, and
# the libraries of the MAT and HDF5 writers. Date and time stamps in a named
# time zone read the system's zone database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqwt-qt5-6 (>= 6.1.4), tzdata, libmatio11, libhdf5-103-1")
# The toolkit's own dialogs in Russian and Ukrainian.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qttranslations5-l10n)
include(CPack)
