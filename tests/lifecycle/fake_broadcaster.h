#pragma once

#include "platform_services.h"

#include <QString>
#include <QStringList>
#include <memory>

// A broadcaster that a test scripts: each operation can be held until the
// test releases it, or made to fail. What happened is kept as lines of a
// journal shared by every broadcaster the factory made.
struct BroadcastScript {
    enum Op { Initialise, Start, Stop, OpCount };
    struct Step {
        bool hold = false;
        bool fail = false;
    };
    Step steps[OpCount];
    QStringList journal;
    int pending = 0; // operations now waiting for a release

    void release(Op op) { steps[op].hold = false; }
    qsizetype count(const QString& line) const { return journal.count(line); }
};

// Registers a factory of fakes driven by `script` and returns the one it replaced.
BroadcasterFactory installFakeBroadcaster(std::shared_ptr<BroadcastScript> script);
