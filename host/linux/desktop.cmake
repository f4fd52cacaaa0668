# Linux only: the platform services that reach the desktop over D-Bus (the
# sleep inhibitor and the desktop notifier). Their interfaces live with the
# screen's logic.
set(linux_desktop_sources ${CMAKE_CURRENT_LIST_DIR}/dbus_sleep_inhibitor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/freedesktop_notifier.cpp)
target_sources(Zelvora_Pro_Envio PRIVATE ${linux_desktop_sources})
target_include_directories(Zelvora_Pro_Envio PRIVATE ${CMAKE_CURRENT_LIST_DIR}
    ${CMAKE_SOURCE_DIR}/screen)
target_link_libraries(Zelvora_Pro_Envio PRIVATE Qt6::DBus)
