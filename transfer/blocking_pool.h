#pragma once

class QThreadPool;

// The pool for calls that may block on something outside the process for as
// long as it likes: a file on a volume that stopped answering, a daemon that
// does not reply. Qt's global pool is not for them: Qt hands it work of its
// own and waits for it (the raster engine paints in strips there), so a call
// hung on it can freeze the window's painting. Where the machine has one
// core, that pool has one thread, and a single hung read did.
QThreadPool& blockingPool();
