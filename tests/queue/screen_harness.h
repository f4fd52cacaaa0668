#pragma once

#include "platform_services.h"
#include "scripted_phone.h"
#include "send_page_state.h"
#include "spin.h"
#include "transfer_host.h"

#include <QByteArray>
#include <memory>

// A broadcaster that succeeds at once, so that the screen's start gets its
// announcement without a DNS-SD daemon; it tells the test the control port.
class InstantBroadcaster : public Broadcaster {
public:
    QCoro::Task<> initialise() override { co_return; }
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
};

// The send screen's state, started and announced, with a scripted phone
// that can connect to its control port. No widget unless a test attaches one.
class ScreenHarness {
public:
    explicit ScreenHarness(SendPageState::Options options = {})
    {
        if (!options.random)
            options.random = [](quint32) { return quint32(427); };
        PlatformServices::instance().broadcaster = [this](const QString&, const QString&,
                                                          quint16 port) {
            controlPort = port;
            return std::make_unique<InstantBroadcaster>();
        };
        state = SendPageState::create(std::move(options));
        state->initState();
        started = spinUntil([this] { return state->_announced; });
    }

    ~ScreenHarness()
    {
        if (state->alive())
            state->dispose();
        spinUntil([this] { return state.use_count() == 1 && state->_host->closed(); });
        PlatformServices::instance().broadcaster = nullptr;
    }

    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    TransferHost& host() const { return *state->_host; }

    // Connects the phone and reads the greeting.
    bool connectPhone()
    {
        return phone.connectTo(controlPort) && phone.readAtLeast(3) == "OK\n" &&
               spinUntil([this] { return host().connected(); });
    }

    // Sends a line and waits until the host has taken it in.
    bool sendIdle(const QByteArray& device = "Pixel")
    {
        phone.sendLine(ScriptedPhone::idleLine(device));
        return spinUntil([this] { return host().device().has_value() && !host().destination(); });
    }

    // Sends a target naming `httpPort` and waits until it is the current one.
    bool sendTarget(quint16 httpPort, const QByteArray& extra = "{}")
    {
        auto before = host().destination();
        phone.sendLine(targetLine(httpPort, extra));
        return spinUntil(
            [&] { return host().destination() != nullptr && host().destination() != before; });
    }

    // A valid target line, whose keys `extra` (a JSON object) replaces.
    static QByteArray targetLine(quint16 httpPort, const QByteArray& extra)
    {
        return ScriptedPhone::targetLine(httpPort, extra);
    }

    std::shared_ptr<SendPageState> state;
    ScriptedPhone phone;
    quint16 controlPort = 0;
    bool started = false;
};
