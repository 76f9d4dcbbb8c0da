# Installation of the product and its Debian package.
#
# `cmake --install <build>` puts the program, its desktop entry, its icons in
# the hicolor theme and its AppStream metadata under the install prefix; the
# desktop file's name, its Icon and StartupWMClass and the metadata's id are
# all the application identifier, which the GTK backend also gives the window
# as its WM_CLASS and application id, so that docks group the window with the
# entry. `cpack -G DEB` in the build directory makes larkspan-desktop_<version>_<arch>.deb
# from the same rules (see tests/package/check-deb), adding what a Debian
# package carries besides: the copyright file (also installed by
# `cmake --install`), the Debian changelog and the lintian overrides, all from
# packaging/debian/.

include(GNUInstallDirs)
# Folders made by the install rules are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(LARKSPAN_APP_ID "ru.orvane.larkspan")
set(LARKSPAN_PACKAGING_DIR "${CMAKE_CURRENT_SOURCE_DIR}/packaging")

install(TARGETS larkspan RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${LARKSPAN_PACKAGING_DIR}/${LARKSPAN_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${LARKSPAN_PACKAGING_DIR}/${LARKSPAN_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# The manual page, compressed as Debian installs manual pages: -n leaves out
# the name and time stamp, so the same source gives the same bytes.
set(LARKSPAN_MAN_PAGE "${CMAKE_BINARY_DIR}/packaging/larkspan.1.gz")
add_custom_command(OUTPUT "${LARKSPAN_MAN_PAGE}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
    COMMAND gzip -9n -c "${LARKSPAN_PACKAGING_DIR}/larkspan.1" > "${LARKSPAN_MAN_PAGE}"
    DEPENDS "${LARKSPAN_PACKAGING_DIR}/larkspan.1"
    COMMENT "Compressing the manual page larkspan(1)" VERBATIM)
set(LARKSPAN_DEBIAN_CHANGELOG "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz")
add_custom_command(OUTPUT "${LARKSPAN_DEBIAN_CHANGELOG}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
    COMMAND gzip -9n -c "${LARKSPAN_PACKAGING_DIR}/debian/changelog" > "${LARKSPAN_DEBIAN_CHANGELOG}"
    DEPENDS "${LARKSPAN_PACKAGING_DIR}/debian/changelog"
    COMMENT "Compressing the Debian changelog" VERBATIM)
add_custom_target(larkspan_packaging_files ALL
    DEPENDS "${LARKSPAN_MAN_PAGE}" "${LARKSPAN_DEBIAN_CHANGELOG}")
install(FILES "${LARKSPAN_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The bundle icons, by pixel size: 128x128@2x.png is the 256 x 256 one.
foreach(entry IN ITEMS "32x32=32x32.png" "128x128=128x128.png" "256x256=128x128@2x.png")
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 size)
    list(GET parts 1 file)
    install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/icons/${file}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps"
            RENAME "${LARKSPAN_APP_ID}.png")
endforeach()

# Package documentation, in the folder named after the package. The Debian
# changelog and the lintian overrides go only into the package (component
# "debian", left out of a plain `cmake --install`).
set(LARKSPAN_PACKAGE_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/larkspan-desktop")
install(FILES "${LARKSPAN_PACKAGING_DIR}/debian/copyright" DESTINATION "${LARKSPAN_PACKAGE_DOC_DIR}")
install(FILES "${LARKSPAN_DEBIAN_CHANGELOG}" DESTINATION "${LARKSPAN_PACKAGE_DOC_DIR}"
        COMPONENT debian EXCLUDE_FROM_ALL)
# What lintian is told to leave alone in this package, and why (see the file).
install(FILES "${LARKSPAN_PACKAGING_DIR}/debian/lintian-overrides"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME larkspan-desktop
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
# Everything a plain install puts in place, plus the "debian" component.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_PACKAGE_NAME larkspan-desktop)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_CONTACT "Orvane Desktop Team <desktop@orvane.ru>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop application of the Larkspan web service")
# The extended description: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Larkspan opens the Larkspan service in a window of its own, with an\n"
    "application menu, the service's own user agent, links handed to the\n"
    "default browser and the desktop's file chooser.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_STRIP_FILES ON)
# The upstream version plus the package's own revision (packaging/debian/changelog
# names the same version): larkspan-desktop_0.1.0-1_amd64.deb.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://larkspan.orvane.ru/")
# Control files 0644 whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Library dependencies found by dpkg-shlibdeps from the installed program.
# xdg-open (xdg-utils) opens links and files, the settings portal tells the
# desktop's light or dark style, a dictionary gives spell checking: without
# them only that part is missing, so they are recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, xdg-desktop-portal, hunspell-en-us | hunspell-dictionary")
include(CPack)
