# Linux only: the platform services that reach the desktop over D-Bus (the
# sleep inhibitor and the desktop notifier). Their interfaces live with the
# screen's logic.
target_sources(Host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dbus_sleep_inhibitor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/freedesktop_notifier.cpp)
target_include_directories(Host PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(Host PUBLIC Qt6::DBus)
