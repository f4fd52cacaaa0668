#pragma once

#include <QtGlobal>
#include <qcoro/qcorotask.h>

// What the announcement may do with the link: open the control port that it
// then announces. A failure is the announcement's to report; what then
// becomes of the link is its owner's call.
class ControlPort {
public:
    virtual ~ControlPort() = default;

    // Starts accepting phones on a port that the system picks, and completes
    // with that port; throws when it cannot.
    virtual QCoro::Task<quint16> listen() = 0;

protected:
    ControlPort() = default;
    ControlPort(const ControlPort&) = default;
    ControlPort& operator=(const ControlPort&) = default;
};
