// Placeholder until the send queue lands.
#include "send_page_state.h"

QString FileToSend::baseName() const
{
    const auto slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

bool SendPageState::batchRunning() const { return _cancellation != nullptr; }
bool SendPageState::dropAllowed() const { return false; }
bool SendPageState::cancelAllowed() const { return false; }
QCoro::Task<> SendPageState::_selectFiles() { co_return; }
void SendPageState::_dropFiles(const QList<DroppedItem>&) {}
QCoro::Task<> SendPageState::_sendFiles(std::shared_ptr<const Destination>, QList<FileToSend>)
{
    co_return;
}
void SendPageState::_cancelUpload() {}
void SendPageState::dragEntered() {}
void SendPageState::dragExited() {}
