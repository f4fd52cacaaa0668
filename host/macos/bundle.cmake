# Apple only: the application bundle for x86_64 and macOS 10.15, its
# property list, the delegate, and the sandbox signing with our entitlements.
# Nothing here is built on other platforms.
# (Architecture and deployment target are set before project() at the top.)
enable_language(OBJCXX)

set(macos_sources ${CMAKE_CURRENT_LIST_DIR}/app_delegate.mm
    ${CMAKE_CURRENT_LIST_DIR}/bookmark_access.mm)
target_sources(Host PRIVATE ${macos_sources})
set_source_files_properties(${macos_sources} PROPERTIES COMPILE_FLAGS "-fobjc-arc")
target_link_libraries(Host PUBLIC "-framework Foundation")
# The sleep inhibitor: a power assertion through IOKit, plain C++.
target_sources(Host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/iopm_sleep_inhibitor.cpp)
target_include_directories(Host PRIVATE ${CMAKE_SOURCE_DIR}/screen)
target_link_libraries(Host PUBLIC "-framework IOKit" "-framework CoreFoundation")
set_target_properties(Zelvora_Pro_Envio PROPERTIES
    MACOSX_BUNDLE TRUE
    MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_LIST_DIR}/Info.plist
    OSX_ARCHITECTURES x86_64
    INSTALL_RPATH "@executable_path/../Frameworks"
    BUILD_WITH_INSTALL_RPATH TRUE)
target_link_libraries(Zelvora_Pro_Envio PRIVATE "-framework AppKit")

# The Dock and Finder icon (CFBundleIconFile), made from the same SVG as the
# window icon elsewhere: drawn at every size of an iconset, then packed by
# iconutil. rsvg-convert comes with librsvg (Homebrew: librsvg); without it
# the bundle builds with the system's generic icon.
find_program(RSVG_CONVERT rsvg-convert)
find_program(ICONUTIL iconutil)
if(RSVG_CONVERT AND ICONUTIL)
    set(iconset ${CMAKE_CURRENT_BINARY_DIR}/Zelvora_Pro_Envio.iconset)
    set(icns ${CMAKE_CURRENT_BINARY_DIR}/Zelvora_Pro_Envio.icns)
    set(draw)
    foreach(size 16 32 128 256 512)
        math(EXPR double "${size} * 2")
        list(APPEND draw
            COMMAND ${RSVG_CONVERT} -w ${size} -h ${size}
                -o ${iconset}/icon_${size}x${size}.png ${ZELVORA_APP_ICON}
            COMMAND ${RSVG_CONVERT} -w ${double} -h ${double}
                -o ${iconset}/icon_${size}x${size}@2x.png ${ZELVORA_APP_ICON})
    endforeach()
    add_custom_command(OUTPUT ${icns}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${iconset}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${iconset}
        ${draw}
        COMMAND ${ICONUTIL} --convert icns --output ${icns} ${iconset}
        DEPENDS ${ZELVORA_APP_ICON}
        VERBATIM)
    target_sources(Zelvora_Pro_Envio PRIVATE ${icns})
    set_source_files_properties(${icns} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
else()
    message(STATUS "rsvg-convert or iconutil not found: the bundle gets no icon of its own")
endif()

set(ZELVORA_SIGN_IDENTITY "-" CACHE STRING "codesign identity (- signs ad hoc)")
# The hardened runtime turns on library validation: every framework the
# process loads must carry the executable's Team ID. An ad hoc signature has
# none, so an ad hoc bundle with the hardened runtime would not load its own
# Qt frameworks. Hardened runtime and a secure timestamp, both needed for
# notarisation, go with a real identity only.
if(ZELVORA_SIGN_IDENTITY STREQUAL "-")
    set(zelvora_deploy_options "")
    set(zelvora_sign_options --timestamp=none)
else()
    set(zelvora_deploy_options -hardened-runtime -timestamp)
    set(zelvora_sign_options --options runtime --timestamp)
endif()
# Qt's frameworks go into the bundle's Frameworks folder (the rpath above
# looks there), and only then is the whole bundle signed.
find_program(MACDEPLOYQT macdeployqt HINTS ${Qt6_DIR}/../../../bin REQUIRED)
add_custom_command(TARGET Zelvora_Pro_Envio POST_BUILD
    COMMAND ${MACDEPLOYQT} $<TARGET_BUNDLE_DIR:Zelvora_Pro_Envio> -always-overwrite
        -codesign=${ZELVORA_SIGN_IDENTITY} ${zelvora_deploy_options}
    # The entitlements belong to the application alone, not to the nested
    # frameworks (macdeployqt signed those), hence no --deep here.
    COMMAND codesign --force ${zelvora_sign_options}
        --sign "${ZELVORA_SIGN_IDENTITY}"
        --entitlements ${CMAKE_CURRENT_LIST_DIR}/Zelvora_Pro_Envio.entitlements
        $<TARGET_BUNDLE_DIR:Zelvora_Pro_Envio>
    VERBATIM)
