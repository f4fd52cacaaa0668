#pragma once

#include "platform_services.h"
#include "send_page_view_model.h"
#include "send_queue.h"
#include "sleep_hold.h"
#include "transfer_figures.h"
#include "wakeup.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class TransferHost;
class UploadCancellation;

// Everything the send screen knows. Owned through a shared_ptr: each of its
// coroutines holds one, so the object outlives every wait even after the
// screen has been disposed; `alive()` tells whether the screen still is.
// It knows no widget: it works out what to show and hands that to the view
// it was given.
class SendPageState : public std::enable_shared_from_this<SendPageState> {
public:
    // Test seams; production code passes none.
    struct Options {
        std::function<quint32(quint32 bound)> random; // the draw for the name
        std::function<std::shared_ptr<TransferHost>(std::function<void()>)> makeHost;
        // Opens a file's contents for one upload; FileChunkSource::open by default.
        SendQueue::OpenFile openFile;
        // Milliseconds of a monotonic clock, for the figures; steady_clock by default.
        TransferFigures::Clock clock;
    };

    // While a file is in flight the figures are redrawn this often even
    // when no progress report comes (a stall), so speed and time left move.
    static constexpr int figuresTickMs = 1000;

    // Applies a whole view model to the widgets.
    using ApplyView = std::function<void(const SendPageViewModel&)>;

    static std::shared_ptr<SendPageState> create(Options options = {});
    SendPageState(const SendPageState&) = delete;
    SendPageState& operator=(const SendPageState&) = delete;

    // Lifecycle.
    void initState();
    void dispose();
    bool alive() const { return _mounted; }

    // The view: build() hands it the whole of what to show. Until a view is
    // attached, build() does nothing.
    void attachView(ApplyView apply);
    void build();
    // Asks for a build on the next turn of the event loop; coalesced.
    void requestRedraw();
    int builds() const { return _builds; }
    SendPageViewModel viewModel() const;

    // The user's actions, as the view reports them. Each tests its control's
    // enabling rule again, since a click may already be queued when a state
    // change disables the control and its redraw has not run yet. After
    // dispose they do nothing.
    void selectPressed();
    void disconnectPressed();
    void cancelPressed();
    void dragEntered();
    void dragExited();
    void dropped(const QList<DroppedItem>& items);

    // Derived once per build, and by the queue's guards.
    bool batchRunning() const;
    bool dropAllowed() const;
    bool cancelAllowed() const;

    // The name for a draw of 0..9999: "Mac " and four digits.
    static QString nameFor(quint32 draw);

    // How many names the start-up draws in all. A name that the network
    // already holds is replaced by a new draw; clashes on this many draws
    // in a row mean something other than bad luck among 10,000 names, and
    // end in the start-up failure.
    static constexpr int maxDraws = 5;

private:
    friend class SendQueue;
    friend class SendPageStateProbe;

    explicit SendPageState(Options options);
    QCoro::Task<> _start();
    // Creates, initialises, keeps and starts a broadcaster for `_name`.
    // False when the screen went away meanwhile.
    QCoro::Task<bool> _announce(quint16 port);
    QString _drawName() const;
    void _onNameConflict(int draw);
    void _onHostChanged();
    QString _statusText() const;
    // A state change: apply `change` to the fields, then ask for a redraw.
    void setState(const std::function<void()>& change);
    // The figures of the file in flight: live from the moment its length is
    // known, fed by its progress, stopped when it ends or the batch does.
    void _startFigures(qint64 length);
    void _reportFigures(qint64 sent);
    void _stopFigures();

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

    Options _options;
    // Which draw `_name` is, from 1; a conflict reported for an earlier
    // draw's broadcaster is stale.
    int _draws = 0;
    // Woken when the current name is found taken, and by dispose.
    Wakeup _nameTaken;
    SendQueue _queue;
    TransferFigures _figures;
    bool _figuresLive = false;
    QTimer _figuresTick;
    // Keeps the computer awake from the batch's start to its end; released
    // by the batch's end or by dispose, whichever comes first.
    SleepHold _sleepHold;
    bool _mounted = false;
    bool _redrawPending = false;
    int _builds = 0;
    ApplyView _apply;
    // The context of the coalesced redraw's timer.
    QObject _redrawContext;
};
