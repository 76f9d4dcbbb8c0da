# Installation of the product and its Debian package.
#
# `cmake --install <build>` puts the program, its desktop entry, its icons in
# the hicolor theme and its AppStream metadata under the install prefix; the
# desktop file's name, its Icon and StartupWMClass and the metadata's id are
# all the application identifier, which the GTK backend also gives the window
# as its WM_CLASS and application id, so that docks group the window with the
# entry. `cpack -G DEB` in the build directory makes larkspan-desktop_<version>_<arch>.deb
# from the same rules (see tests/package/check-deb).

include(GNUInstallDirs)

set(LARKSPAN_APP_ID "ru.orvane.larkspan")
set(LARKSPAN_PACKAGING_DIR "${CMAKE_CURRENT_SOURCE_DIR}/packaging")

install(TARGETS larkspan RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${LARKSPAN_PACKAGING_DIR}/${LARKSPAN_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${LARKSPAN_PACKAGING_DIR}/${LARKSPAN_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# The bundle icons, by pixel size: 128x128@2x.png is the 256 x 256 one.
foreach(entry IN ITEMS "32x32=32x32.png" "128x128=128x128.png" "256x256=128x128@2x.png")
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 size)
    list(GET parts 1 file)
    install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/icons/${file}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps"
            RENAME "${LARKSPAN_APP_ID}.png")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME larkspan-desktop)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_CONTACT Orvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop application of the Larkspan web service")
set(CPACK_PACKAGE_DESCRIPTION
    "Larkspan opens the Larkspan service in a window of its own, with an application menu,\nthe service's own user agent, links handed to the default browser and the desktop's\nfile chooser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Orvane)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://larkspan.orvane.ru/")
# Library dependencies found by dpkg-shlibdeps from the installed program.
# xdg-open (xdg-utils) opens links and files; without it only that fails, so
# it is recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
