#pragma once

#include "file_to_send.h"
#include "platform_services.h"

#include <QList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class ChunkSource;
class Destination;
class SendPageState;

// The send queue: turns picked or dropped files into one batch of uploads,
// keeps the progress fields of the send page state current and is the one
// place where the failures of the transfer link become text for the user.
// It lives inside the state and writes the state's fields, each time as a
// state change.
class SendQueue {
public:
    // Opens a file's contents for one upload.
    using OpenFile = std::function<std::shared_ptr<ChunkSource>(const QString& path)>;

    // `openFile` empty means FileChunkSource::open.
    SendQueue(SendPageState& state, OpenFile openFile);
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

private:
    friend class SendPageState;
    friend class SendPageStateProbe;

    QCoro::Task<> _selectFiles();
    void _dropFiles(const QList<DroppedItem>& items);
    QCoro::Task<> _sendFiles(std::shared_ptr<const Destination> destination,
                             QList<FileToSend> files);
    void _cancelUpload();

    std::shared_ptr<ChunkSource> _open(const QString& path) const;

    SendPageState& _state;
    OpenFile _openFile;
};
