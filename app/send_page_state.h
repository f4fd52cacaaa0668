#pragma once

#include "platform_services.h"
#include "send_page_view.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Broadcaster;

class TransferHost;
class UploadCancellation;
class Destination;
class ChunkSource;

// A file picked or dropped. Its length is queried and its contents opened
// only when its turn in the batch comes.
struct FileToSend {
    QString path;
    std::optional<QByteArray> bookmark;

    // The text after the last "/", or the whole path when it has none.
    QString baseName() const;
};

// Everything the send screen knows. Owned through a shared_ptr: each of its
// coroutines holds one, so the object outlives every wait even after the
// screen has been disposed; `alive()` tells whether the screen still is.
class SendPageState : public std::enable_shared_from_this<SendPageState> {
public:
    // Test seams; production code passes none.
    struct Options {
        std::function<quint32(quint32 bound)> random; // the draw for the name
        std::function<std::shared_ptr<TransferHost>(std::function<void()>)> makeHost;
        // Opens a file's contents for one upload; FileChunkSource::open by default.
        std::function<std::shared_ptr<ChunkSource>(const QString& path)> openFile;
    };

    static std::shared_ptr<SendPageState> create(Options options = {});
    SendPageState(const SendPageState&) = delete;
    SendPageState& operator=(const SendPageState&) = delete;

    // Lifecycle.
    void initState();
    void dispose();
    bool alive() const { return _mounted; }

    // The view: applies the whole state to the widget tree. The only code
    // that touches the widgets.
    void attachView(SendPageView* view);
    void build();
    // Asks for a build on the next turn of the event loop; coalesced.
    void requestRedraw();
    int builds() const { return _builds; }

    // The send queue.
    QCoro::Task<> _selectFiles();
    void _dropFiles(const QList<DroppedItem>& items);
    QCoro::Task<> _sendFiles(std::shared_ptr<const Destination> destination,
                             QList<FileToSend> files);
    void _cancelUpload();

    // Drag reports from the drop zone.
    void dragEntered();
    void dragExited();

    // Derived once per build, and by the queue's guards.
    bool batchRunning() const;
    bool dropAllowed() const;
    bool cancelAllowed() const;

    // The send page state.
    std::shared_ptr<TransferHost> _host;
    QString _name;
    std::unique_ptr<Broadcaster> _broadcast;
    bool _announced = false;
    bool _picking = false;
    bool _dragging = false;
    bool _cancelRemaining = false;
    std::shared_ptr<UploadCancellation> _cancellation;
    QString _currentFile;
    qint64 _currentIndex = 0;
    qint64 _totalFiles = 0;
    qint64 _percent = 0;
    std::optional<QString> _error;
    QStringList _log;

    // A state change: apply `change` to the fields, then ask for a redraw.
    void setState(const std::function<void()>& change);

    // The name for a draw of 0..9999: "Mac " and four digits.
    static QString nameFor(quint32 draw);

private:
    explicit SendPageState(Options options);
    QCoro::Task<> _start();
    void _onHostChanged();

    Options _options;
    bool _mounted = false;
    bool _redrawPending = false;
    int _builds = 0;
    QPointer<SendPageView> _view;
};
