# Apple only: the application bundle for x86_64 and macOS 10.15, its
# property list, the delegate, and the sandbox signing with our entitlements.
# Nothing here is built on other platforms.
# (Architecture and deployment target are set before project() at the top.)
enable_language(OBJCXX)

set(macos_sources ${CMAKE_CURRENT_LIST_DIR}/app_delegate.mm
    ${CMAKE_CURRENT_LIST_DIR}/bookmark_access.mm)
target_sources(Zelvora_Pro_Envio PRIVATE ${macos_sources})
set_source_files_properties(${macos_sources} PROPERTIES COMPILE_FLAGS "-fobjc-arc")
target_link_libraries(Zelvora_Pro_Envio PRIVATE "-framework Foundation")
set_target_properties(Zelvora_Pro_Envio PROPERTIES
    MACOSX_BUNDLE TRUE
    MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_LIST_DIR}/Info.plist
    OSX_ARCHITECTURES x86_64
    INSTALL_RPATH "@executable_path/../Frameworks"
    BUILD_WITH_INSTALL_RPATH TRUE)
target_link_libraries(Zelvora_Pro_Envio PRIVATE "-framework AppKit")

set(ZELVORA_SIGN_IDENTITY "-" CACHE STRING "codesign identity (- signs ad hoc)")
# Qt's frameworks go into the bundle's Frameworks folder (the rpath above
# looks there), and only then is the whole bundle signed.
find_program(MACDEPLOYQT macdeployqt HINTS ${Qt6_DIR}/../../../bin REQUIRED)
add_custom_command(TARGET Zelvora_Pro_Envio POST_BUILD
    COMMAND ${MACDEPLOYQT} $<TARGET_BUNDLE_DIR:Zelvora_Pro_Envio> -always-overwrite
        -codesign=${ZELVORA_SIGN_IDENTITY}
    # The entitlements belong to the application alone, not to the nested
    # frameworks (macdeployqt signed those), hence no --deep here.
    COMMAND codesign --force --options runtime --timestamp=none
        --sign "${ZELVORA_SIGN_IDENTITY}"
        --entitlements ${CMAKE_CURRENT_LIST_DIR}/Zelvora_Pro_Envio.entitlements
        $<TARGET_BUNDLE_DIR:Zelvora_Pro_Envio>
    VERBATIM)
