#pragma once

#include "batch_snapshot.h"

// The two flags that belong to the screen itself rather than to one of its
// owners: the file-open panel, or the batch it started, is in progress; a
// drag hovers over the drop zone.
struct PageFlags {
    bool picking = false;
    bool dragging = false;
};

// Files may be dropped or picked now: a destination is there to take them,
// no batch runs, and the file-open panel is not showing (its files would
// start a batch of their own). The drop zone, its drop target and the
// select button follow it, and each entry tests it again before it acts.
inline bool dropAllowed(bool hasDestination, const BatchSnapshot& batch, const PageFlags& flags)
{
    return hasDestination && !batch.running && !flags.picking;
}
