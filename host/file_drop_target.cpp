#include "file_drop_target.h"

#include "platform_services.h"

// Stand-in until the drop target lands.
void registerFileDropTarget(PlatformServices&) {}
