#include "file_open_panel.h"

#include "platform_services.h"

// Stand-in until the file-open panel lands.
void registerFileOpenPanel(PlatformServices&) {}
