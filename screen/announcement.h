#pragma once

#include "announcement_snapshot.h"
#include "change_notifier.h"
#include "platform_services.h"
#include "wakeup.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ControlPort;

// The computer's presence on the network: its name, the draws that made
// it, the DNS-SD broadcaster that announces it on the control port, and the
// start-up failure that ends all of that for the run.
//
// Owned through a shared_ptr: its start holds one across every wait, so the
// object outlives the wait even after dispose; after dispose it changes
// nothing and tells nobody.
class Announcement : public std::enable_shared_from_this<Announcement> {
public:
    // A draw uniformly below `bound`; the system's secure source by default.
    using Random = std::function<quint32(quint32 bound)>;

    // How many names the start-up draws in all. A name that the network
    // already holds is replaced by a new draw; clashes on this many draws
    // in a row mean something other than bad luck among 10,000 names, and
    // end in the start-up failure.
    static constexpr int maxDraws = 5;

    // The name for a draw of 0..9999: "Mac " and four digits.
    static QString nameFor(quint32 draw);

    // What it is given: the link's control port, which it opens and
    // announces; the broadcaster factory; the draw (a test's own, or none for
    // the secure source); `onChanged`, run after every change of the
    // snapshot; and `onStartFailed`, run once when the network start fails,
    // before the failure shows, so that the link's owner can close it.
    struct Services {
        std::shared_ptr<ControlPort> port;
        BroadcasterFactory broadcaster;
        Random random;
        std::function<void()> onChanged;
        std::function<void()> onStartFailed;
    };

    // Draws the first name at once.
    static std::shared_ptr<Announcement> create(Services services);
    Announcement(const Announcement&) = delete;
    Announcement& operator=(const Announcement&) = delete;

    // Opens the control port and announces it, without waiting; a failure
    // anywhere is reported through onStartFailed and then shows the one
    // start-up message.
    void start();
    // Withdraws the announcement without waiting. The link is its owner's
    // to close.
    void dispose();

    AnnouncementSnapshot snapshot() const { return {_name, _announced, _error}; }

private:
    explicit Announcement(Services services);

    QCoro::Task<> _start();
    // Opens the port and keeps it announced, drawing a new name whenever
    // the network holds the current one; ends when disposed.
    QCoro::Task<> _announceForever();
    // The failure path of the network start.
    void _startFailed(const std::exception_ptr& failure);
    // Creates, initialises, keeps and starts a broadcaster for `_name`.
    // False when the announcement was disposed meanwhile.
    QCoro::Task<bool> _announce(quint16 port);
    QString _drawName() const;
    void _onNameConflict(int draw);

    Services _services;
    QString _name;
    // Which draw `_name` is, from 1; a conflict reported for an earlier
    // draw's broadcaster is stale.
    int _draws = 0;
    std::unique_ptr<Broadcaster> _broadcast;
    bool _announced = false;
    std::optional<QString> _error;
    // Woken when the current name is found taken, and by dispose.
    Wakeup _nameTaken;
    // Changes the snapshot and tells the owner; nothing after dispose.
    ChangeNotifier _changes;
};
