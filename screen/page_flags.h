#pragma once

#include "batch_snapshot.h"

// The flags that belong to the screen itself rather than to one of its
// owners: the file-open panel, or the batch it started, is in progress; a
// drag hovers over the drop zone; a drop's files are being gathered (its
// items looked up, then its folders walked).
struct PageFlags {
    bool picking = false;
    bool dragging = false;
    bool gathering = false;
    // Part of gathering: the drop's folders are being walked, which the user
    // sees and may cancel.
    bool walking = false;
};

// Files may be dropped or picked now: a destination is there to take them,
// no batch runs, the file-open panel is not showing (its files would start a
// batch of their own) and no drop is being gathered (it will start one). The drop zone, its drop
// target and the select button follow it, and each entry tests it again before it acts.
inline bool dropAllowed(bool hasDestination, const BatchSnapshot& batch, const PageFlags& flags)
{
    return hasDestination && !batch.running && !flags.picking && !flags.gathering;
}
