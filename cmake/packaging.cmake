# CPack settings for the Debian package built by scripts/package.sh. Only the install rules of
# the program and of data/ feed it; tests, benchmarks and tools install nothing.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovelin-store)
set(CPACK_PACKAGE_VENDOR "Ovelin")
set(CPACK_PACKAGE_CONTACT "Ovelin Store developers <store@ovelin.net>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "software catalogue client that downloads system images and installers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# ovelin-store_VERSION-RELEASE_ARCH.deb, as Debian names its files.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://store.ovelin.net/")
# The summary becomes the first line of the package description.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Ovelin Store shows a remote catalogue of operating-system images and application\n"
    "installers by category, as tiles or as a check list, downloads the chosen entries one\n"
    "after another with aria2 and can start the downloaded files. The same catalogue and\n"
    "download engine are available from the command line.")
# Libraries from scanning the program; aria2 does every download, xdg-utils opens files and
# folders, the CJK font and Qt's Chinese translations make the window readable.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "aria2, xdg-utils, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
