#include "app_main.h"

#include "list_view_accessible.h"
#include "platform_services.h"
#include "zelvora_pro_envio.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

const char* const panelComponent = "file-open panel (nativeFilePanel)";

void warn(const std::string& what)
{
    std::fprintf(stderr,
                 "Zelvora Pro · Envio: could not register the %s: %s; the application may not "
                 "work as expected.\n",
                 panelComponent, what.c_str());
    std::fflush(stderr);
}

} // namespace

void registerFilePanel()
{
    auto& services = PlatformServices::instance();
    try {
        if (!services.nativeFilePanel)
            throw std::runtime_error("no native implementation is registered");
        auto panel = services.nativeFilePanel();
        if (!panel)
            throw std::runtime_error("the native implementation gave no panel");
        services.filePanel = std::move(panel);
    } catch (const std::exception& error) {
        warn(error.what());
    } catch (...) {
        warn("an exception of unknown type");
    }
}

void appMain(QWidget* frame)
{
    // Every list view of the application, the file dialog's among them, is
    // read through an interface whose children are the rows it shows.
    ListViewAccessible::install();
    registerFilePanel();
    auto* root = new ZelvoraProEnvio(frame);
    QLayout* layout = frame->layout();
    if (!layout) {
        layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(root);
    frame->window()->setWindowTitle(ZelvoraProEnvio::title());
    root->show();
}
