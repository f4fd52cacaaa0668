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

# The manual page and Debian's changelog go in compressed as Debian wants
# them: gzip at its best compression, without a time stamp or file name in
# the header, so that the same sources make the same package.
find_program(ZELVORA_GZIP gzip REQUIRED)
set(_packed)
foreach(_pair "Zelvora_Pro_Envio.1;${CMAKE_INSTALL_MANDIR}/man1"
        "changelog;${CMAKE_INSTALL_DATADIR}/doc/zelvora-pro-envio")
    list(GET _pair 0 _name)
    list(GET _pair 1 _destination)
    set(_source ${PROJECT_SOURCE_DIR}/packaging/${_name})
    set(_gz ${PROJECT_BINARY_DIR}/packaging/${_name}.gz)
    add_custom_command(OUTPUT ${_gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
        COMMAND sh -c "'${ZELVORA_GZIP}' -9n -c '${_source}' > '${_gz}'"
        DEPENDS ${_source} VERBATIM)
    list(APPEND _packed ${_gz})
    install(FILES ${_gz} DESTINATION ${_destination})
endforeach()
add_custom_target(packaging_docs ALL DEPENDS ${_packed})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvora-pro-envio)
set(CPACK_PACKAGE_VENDOR "Zelvora")
set(CPACK_PACKAGE_CONTACT "Zelvora developers <dev@zelvora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Send files to the Zelvora Pro Android app over the local network")
set(CPACK_PACKAGE_DESCRIPTION "\
Zelvora Pro · Envio sends files from this computer to a library of the
Zelvora Pro companion app on an Android phone, over the local network.
.
The computer announces itself on the network by DNS-SD as Mac NNNN, four
digits drawn anew at every start; the phone finds it, connects and names the
library to import into. Files dropped on the window or picked in its file
dialog go to the phone one after another, with the progress of the current
file and one result line per file. Large files are read from disk piece by
piece, never whole.
.
The window speaks Portuguese. The application keeps no settings and no files
between runs.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debug symbols stay in the build tree: the package ships a stripped binary.
set(CPACK_STRIP_FILES ON)
# Loaded at run time, so no shared-library scan finds them: the X11 platform
# plugin, and Qt's catalogue that makes the file dialog speak Portuguese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
# The announcement needs the system's DNS-SD daemon at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "avahi-daemon")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
