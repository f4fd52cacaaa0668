# Apple only: the application bundle for x86_64 and macOS 10.15, its
# property list, the delegate, and the sandbox signing with our entitlements.
# Nothing here is built on other platforms.
set(CMAKE_OSX_ARCHITECTURES x86_64 CACHE STRING "" FORCE)
set(CMAKE_OSX_DEPLOYMENT_TARGET 10.15 CACHE STRING "" FORCE)
enable_language(OBJCXX)

target_sources(Zelvora_Pro_Envio PRIVATE ${CMAKE_CURRENT_LIST_DIR}/app_delegate.mm)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/app_delegate.mm PROPERTIES
    COMPILE_FLAGS "-fobjc-arc")
set_target_properties(Zelvora_Pro_Envio PROPERTIES
    MACOSX_BUNDLE TRUE
    MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_LIST_DIR}/Info.plist
    OSX_ARCHITECTURES x86_64
    INSTALL_RPATH "@executable_path/../Frameworks"
    BUILD_WITH_INSTALL_RPATH TRUE)
target_link_libraries(Zelvora_Pro_Envio PRIVATE "-framework AppKit")

set(ZELVORA_SIGN_IDENTITY "-" CACHE STRING "codesign identity (- signs ad hoc)")
add_custom_command(TARGET Zelvora_Pro_Envio POST_BUILD
    COMMAND codesign --force --options runtime --timestamp=none
        --sign "${ZELVORA_SIGN_IDENTITY}"
        --entitlements ${CMAKE_CURRENT_LIST_DIR}/Zelvora_Pro_Envio.entitlements
        $<TARGET_BUNDLE_DIR:Zelvora_Pro_Envio>
    VERBATIM)
