#pragma once

#include <memory>

class FileOpenPanel;
class QWidget;
struct PlatformServices;

// The app's entry, run once when the host has installed its view container:
// the start-up registration step, then the root as the whole content of
// `frame`, given the services the host registered. Returns at once;
// everything else happens in events of the loop.
void appMain(QWidget* frame, const PlatformServices& services);

// The start-up registration step alone: the panel of the run, made from the
// host's native half. A failure is reported on the console, and start-up
// goes on without a panel.
std::shared_ptr<FileOpenPanel> registerFilePanel(const PlatformServices& services);
