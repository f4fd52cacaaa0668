#include "app_main.h"

#include "leave_guard.h"
#include "list_view_accessible.h"
#include "log_categories.h"
#include "platform_services.h"
#include "send_page.h"
#include "send_page_state.h"
#include "zelvora_pro_envio.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <exception>
#include <stdexcept>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

void warn(const std::string& what)
{
    consoleLine(u"could not register the file-open panel (nativeFilePanel): "_s +
                QString::fromStdString(what) + u"; the application may not work as expected."_s);
}

} // namespace

std::shared_ptr<FileOpenPanel> registerFilePanel(const PlatformServices& services)
{
    try {
        if (!services.nativeFilePanel)
            throw std::runtime_error("no native implementation is registered");
        auto panel = services.nativeFilePanel();
        if (!panel)
            throw std::runtime_error("the native implementation gave no panel");
        return panel;
    } catch (const std::exception& error) {
        warn(error.what());
    } catch (...) {
        warn("an exception of unknown type");
    }
    return nullptr;
}

void appMain(QWidget* frame, const PlatformServices& services)
{
    // Every list view of the application, the file dialog's among them, is
    // read through an interface whose children are the rows it shows.
    ListViewAccessible::install();
    SendPage::Services page;
    page.state = {services.broadcaster, registerFilePanel(services), services.bookmarks,
                  services.sleepInhibitor, services.batchNotice};
    page.dropTarget = services.dropTarget;
    auto* root = new ZelvoraProEnvio(std::move(page), frame);
    QLayout* layout = frame->layout();
    if (!layout) {
        layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(root);
    frame->window()->setWindowTitle(ZelvoraProEnvio::title());
    // The screen's state outlives the window's close only as long as a wait
    // holds it; the guard asks it weakly.
    std::weak_ptr<SendPageState> state = root->home()->state();
    new LeaveGuard(frame->window(), [state] {
        const auto alive = state.lock();
        return alive && alive->alive() && alive->batch().running;
    });
    root->show();
}
