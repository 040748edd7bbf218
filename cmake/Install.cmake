# Installing the program for a Linux desktop, and its Debian package.
include(GNUInstallDirs)

set(MIRVALO_HOMEPAGE "${MIRVALO_ICS_URL}")
set(MIRVALO_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
configure_file(${MIRVALO_DESKTOP_DIR}/mirvalo.desktop.in ${CMAKE_BINARY_DIR}/desktop/${MIRVALO_APP_ID}.desktop @ONLY)
configure_file(${MIRVALO_DESKTOP_DIR}/mirvalo.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${MIRVALO_APP_ID}.metainfo.xml @ONLY)

install(TARGETS mirvalo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/desktop/${MIRVALO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${MIRVALO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${MIRVALO_DESKTOP_DIR}/mirvalo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${MIRVALO_APP_ID}.svg)
foreach(size 16 32 48 64 128 256)
    install(FILES ${MIRVALO_DESKTOP_DIR}/mirvalo-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${MIRVALO_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirvalo)
set(CPACK_PACKAGE_VENDOR "Mirvalo")
set(CPACK_PACKAGE_CONTACT "Mirvalo <mirvalo@${MIRVALO_ICS_UID_DOMAIN}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Terminkalender mit Erinnerungen, Kontakten und Notizen")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Terminkalender mit Erinnerungen, Kontakten und Notizen
 Ein Terminkalender für eine Person: einmalige, monatliche und jährliche
 Termine mit Erinnerungen, Memos, Kontakten und Verschlüsselung,
 Monatskalender mit deutschen Feiertagen, Notizen und iCalendar-Austausch.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MIRVALO_HOMEPAGE}")
# The shared libraries' packages come from dpkg-shlibdeps; what the program loads
# at run time by name (the platform plugin, Qt's German texts, the fonts the
# program's Windows fonts map to) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation")
include(CPack)
