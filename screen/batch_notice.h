#pragma once

#include "batch_summary.h"

// Tells the user that a batch has ended, for when they are looking
// elsewhere. A platform service: the host's implementation decides whether
// the window is in front (and then says nothing), draws attention to it and
// shows a desktop notification; the screen only reports the end.
class BatchNotice {
public:
    virtual ~BatchNotice() = default;
    // Runs once per batch that started, when its last result line is in.
    // Returns at once and never throws.
    virtual void batchEnded(const BatchSummary& summary) = 0;
};
