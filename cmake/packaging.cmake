# `cmake --install` lays out bin/ (cli/, app/), the plot module of
# vorun-convert (cli/) and the module of the MAT and HDF5 writers both
# programs load (export/) in lib/<arch>/vorun-converter, share/applications and
# share/icons (res/) and share/vorun-converter/translations (translations/),
# and the Python module (python/) in the interpreter's dist-packages;
# `cpack -G DEB` wraps the first in the package vorun-converter and the
# module in python3-vorun (install components "converter" and "python").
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
# the libraries of the MAT and HDF5 writers (their module's). Date and time stamps in a named
# time zone read the system's zone database.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_CONVERTER_PACKAGE_NAME vorun-converter)
set(CPACK_DEBIAN_CONVERTER_PACKAGE_DEPENDS "libqwt-qt5-6 (>= 6.1.4), tzdata, libmatio11, libhdf5-103-1, libhdf5-hl-100")
# The toolkit's own dialogs in Russian and Ukrainian.
set(CPACK_DEBIAN_CONVERTER_PACKAGE_RECOMMENDS qttranslations5-l10n)
# The module is built for one minor version of the interpreter and hands
# out NumPy arrays; the core is linked in, so it needs nothing of the
# converter's package.
if(VORUN_MODULE_DEPENDS)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vorun)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python 3 module of the Velmorant ULK Converter
VORUN recordings as NumPy arrays, read with the converter's own rules
(import vorun).")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${VORUN_MODULE_DEPENDS}, tzdata, libmatio11, libhdf5-103-1, libhdf5-hl-100")
endif()
include(CPack)
