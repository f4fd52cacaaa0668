#include "control_host.h"

#include "task_wait.h"

ControlHost::ControlHost(TransferTimeouts timeouts)
{
    // The callback reaches the host through a weak reference: the host owns
    // the callback, so a strong one would keep it alive for ever.
    auto weak = std::make_shared<std::weak_ptr<TransferHost>>();
    _host = TransferHost::create(
        [changes = _changes, weak] {
            const auto host = weak->lock();
            if (!host)
                return;
            changes->append({host->device(), host->destination()});
        },
        timeouts);
    *weak = _host;
    _port = finish(_host->listen());
}

ControlHost::~ControlHost()
{
    // A test's own close() before leaves this one nothing to do.
    finish(_host->close());
}

bool ControlHost::greet(ScriptedPhone& phone)
{
    return phone.connectTo(_port) && phone.readAtLeast(3) == "OK\n";
}
