# Installation and the Debian package (cpack -G DEB).
if(APPLE OR NOT TARGET Zelvora_Pro_Envio)
    return()
endif()
include(GNUInstallDirs)
install(TARGETS Zelvora_Pro_Envio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The menu entry, the icon and the software-centre description share one id,
# the same one the application gives itself as its desktop file name.
set(app_id ${ZELVORA_APP_ID})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${app_id}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelvora-pro-envio)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvora-pro-envio)
set(CPACK_PACKAGE_VENDOR "Zelvora")
set(CPACK_PACKAGE_CONTACT "Zelvora developers <dev@zelvora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Send files to the Zelvora Pro Android app over the local network")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no shared-library scan finds them: the X11 platform
# plugin, and Qt's catalogue that makes the file dialog speak Portuguese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
# The announcement needs the system's DNS-SD daemon at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "avahi-daemon")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
