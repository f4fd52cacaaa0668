#pragma once

// Ends the process when it goes out of scope, after everything made after
// it has been destroyed, and without destroying anything made before it.
// Made right after the application object: Qt's application object, as it
// is destroyed, waits for every thread of the pool, and a thread blocked in
// a read of a stalled volume may never return, so closing the window would
// leave the process running without one. Whatever the run keeps on disk
// (the dialog's scratch settings) is removed first, since no static object
// is destroyed after it.
class ProcessEnd {
public:
    ProcessEnd() = default;
    ProcessEnd(const ProcessEnd&) = delete;
    ProcessEnd& operator=(const ProcessEnd&) = delete;
    // Never returns: the process ends here with the status given.
    ~ProcessEnd();

    void setStatus(int status) { _status = status; }

private:
    int _status = 0;
};
