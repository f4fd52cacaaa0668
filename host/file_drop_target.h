#pragma once

struct PlatformServices;

// Registers the Qt drag-and-drop file drop target.
void registerFileDropTarget(PlatformServices& services);
