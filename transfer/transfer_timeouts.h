#pragma once

#include <chrono>

// The fixed time limits of the transfer link. Production code always uses
// the defaults; tests may shorten them through TransferHost's constructor.
struct TransferTimeouts {
    // A control connection without a good line is dropped after this.
    std::chrono::milliseconds silence = std::chrono::seconds(8);
    // The HTTP connection to the phone must be open within this.
    std::chrono::milliseconds connect = std::chrono::seconds(8);
    // Once the request body is complete, the reply's head must come within this.
    std::chrono::milliseconds replyHead = std::chrono::seconds(3600);
    // TCP keepalive on control and upload connections: a phone that
    // vanished without closing (its Wi-Fi dropped) is given up after the
    // idle time and the unanswered probes, 50 s in all, and data it leaves
    // unacknowledged for as long ends the connection too; the probes carry
    // no protocol bytes.
    std::chrono::seconds keepaliveIdle = std::chrono::seconds(20);
    std::chrono::seconds keepaliveInterval = std::chrono::seconds(10);
    int keepaliveProbes = 3;
    // Once the reply's head has come, its body may pause this long between
    // bytes: a reply is a short text, and a phone that stops halfway must
    // not hold the upload for ever.
    std::chrono::milliseconds replyBodyStall = std::chrono::seconds(30);
};
