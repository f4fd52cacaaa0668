/*
 * Plays a broadcaster for tests and swaps it into the platform services. Its operations share one
 * coroutine that writes to the script's journal, waits while the script holds that step, then
 * finishes or throws. The test steers it by changing the script, which it shares with the factory
 * and the fakes.
 */
#include "fake_broadcaster.h"

#include "failures.h"

#include <chrono>
#include <qcoro/qcorotimer.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class FakeBroadcaster : public Broadcaster {
public:
    explicit FakeBroadcaster(std::shared_ptr<BroadcastScript> script) : _script(std::move(script))
    {
    }
    ~FakeBroadcaster() override { _script->journal.append(u"destroyed"_s); }

    QCoro::Task<> initialise() override
    {
        return run(BroadcastScript::Initialise, u"initialise"_s);
    }
    QCoro::Task<> start() override { return run(BroadcastScript::Start, u"start"_s); }
    QCoro::Task<> stop() override { return run(BroadcastScript::Stop, u"stop"_s); }

private:
    QCoro::Task<> run(BroadcastScript::Op op, QString name)
    {
        // The coroutine's own copy keeps the script alive if the fake is destroyed while the loop
        // below is suspended; nothing after this line touches the object.
        auto script = _script;
        script->journal.append(name);
        ++script->pending;
        // Polling keeps the fake free of signals that could outlive it; the
        // test bounds every wait, and releases every hold before it ends.
        while (script->steps[op].hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        --script->pending;
        // Written before the throw, so a failing step leaves its done line too.
        script->journal.append(name + u" done"_s);
        if (script->steps[op].fail)
            throw SocketError(name + u" failed"_s);
    }

    std::shared_ptr<BroadcastScript> _script;
};

} // namespace

BroadcasterFactory installFakeBroadcaster(std::shared_ptr<BroadcastScript> script)
{
    auto& services = PlatformServices::instance();
    BroadcasterFactory previous = services.broadcaster;
    services.broadcaster = [script](const QString& name, const QString& type,
                                    quint16 port) -> std::unique_ptr<Broadcaster> {
        script->journal.append(u"create %1 %2 %3"_s.arg(name, type).arg(port));
        return std::make_unique<FakeBroadcaster>(script);
    };
    return previous;
}
