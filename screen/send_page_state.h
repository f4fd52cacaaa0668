#pragma once

#include "announcement.h"
#include "batch.h"
#include "drop_gathering.h"
#include "page_flags.h"
#include "platform_services.h"
#include "send_page_view_model.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class Destination;
class TransferHost;

// The send screen's state. It composes the screen's owners: the link
// (TransferHost: the phone, its destination, the uploads), the
// Announcement (the computer's name on the network) and the Batch (the
// files being sent and their result lines). It keeps the screen's
// lifecycle and its two own flags, maps what the user does onto the
// owners, and hands the whole of what to show to the view it was given.
// Calls go one way, from here down; the owners tell it of a change by one
// callback each, which asks for a redraw.
//
// Owned through a shared_ptr: each of its coroutines holds one, so the
// object outlives every wait even after the screen has been disposed;
// `alive()` tells whether the screen still is. It knows no widget.
class SendPageState : public std::enable_shared_from_this<SendPageState> {
public:
    // The platform services the screen uses, from the host: the broadcaster
    // for the announcement, the file-open panel for a pick, and for the
    // batch the bookmark access, the sleep inhibitor and the batch's notice.
    // A service that is missing shows where it is needed: no broadcaster is
    // the start-up's failure, no panel a pick's.
    struct Services {
        BroadcasterFactory broadcaster;
        std::shared_ptr<FileOpenPanel> filePanel;
        std::shared_ptr<BookmarkAccess> bookmarks;
        std::shared_ptr<SleepInhibitor> sleepInhibitor;
        std::shared_ptr<BatchNotice> batchNotice;
    };

    // Test seams; production code passes none.
    struct Options {
        Announcement::Random random; // the draw for the name
        std::function<std::shared_ptr<TransferHost>(std::function<void()>)> makeHost;
        Batch::OpenFile openFile;
        TransferFigures::Clock clock;
        // How long a drop's look-up may take; the default when 0.
        int dropLookUpLimitMs = 0;
    };

    // Applies a whole view model to the widgets.
    using ApplyView = std::function<void(const SendPageViewModel&)>;

    static std::shared_ptr<SendPageState> create(Services services);
    static std::shared_ptr<SendPageState> create(Services services, Options options);
    SendPageState(const SendPageState&) = delete;
    SendPageState& operator=(const SendPageState&) = delete;

    // Lifecycle: initState once before the first build, dispose once at the
    // screen's removal.
    void initState();
    void dispose();
    bool alive() const { return _mounted; }

    // The view: build() hands it the whole of what to show. Until a view is
    // attached, build() does nothing.
    void attachView(ApplyView apply);
    void build();
    // Asks for a build on the next turn of the event loop; coalesced.
    void requestRedraw();
    SendPageViewModel viewModel() const;

    // The user's actions, as the view reports them. Each tests its control's
    // enabling rule again, since a click may already be queued when a state
    // change disables the control and its redraw has not run yet. After
    // dispose they do nothing.
    void selectPressed();
    void disconnectPressed();
    void cancelPressed();
    void retryPressed();
    void retryUnconfirmedPressed();
    void dragEntered();
    void dragExited();
    // A drop, taken to the destination of this moment once its items are in.
    void dropped(DroppedItems items);

    // What the owners show now; empty before initState.
    AnnouncementSnapshot announcement() const;
    BatchSnapshot batch() const;
    PageFlags flags() const { return _flags; }
    // The link, from initState on.
    const std::shared_ptr<TransferHost>& host() const { return _host; }

private:
    SendPageState(Services services, Options options);

    QCoro::Task<> _selectFiles();
    // The panel, and the batch of what was picked in it.
    QCoro::Task<> _pick(std::shared_ptr<const Destination> destination);
    void _dropFiles(DroppedItems items);
    // The drop's files are in: its batch starts, or a line says why not.
    void _dropGathered(const std::shared_ptr<const Destination>& destination,
                       DropGathering::Gathered gathered);
    void _endGathering();
    void _cancelUpload();
    bool _dropAllowed() const;
    // Sets a flag of the screen's own, then asks for a redraw.
    void _setFlags(const std::function<void(PageFlags&)>& change);
    void _onOwnerChanged();

    Services _services;
    Options _options;
    std::shared_ptr<TransferHost> _host;
    std::shared_ptr<Announcement> _announcement;
    std::shared_ptr<Batch> _batch;
    PageFlags _flags;
    // The drop being gathered, present exactly while flags.gathering is set.
    std::unique_ptr<DropGathering> _gathering;
    bool _mounted = false;
    bool _redrawPending = false;
    ApplyView _apply;
    // The context of the coalesced redraw's timer.
    QObject _redrawContext;
};
