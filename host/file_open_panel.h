#pragma once

struct PlatformServices;

// Registers the native half of the file-open panel (a non-blocking QFileDialog)
// and the platform's bookmark access (nothing to do on Linux).
void registerFileOpenPanel(PlatformServices& services);
