#pragma once

#include "line_mark.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// What a batch shows at one moment, copied out of it for the view model and
// for whoever asks. The batch's rules about its own progress are defined
// here, once, so that the batch, the view model and the tests read them the
// same way.
struct BatchSnapshot {
    // A batch runs: from its start to the end of its last step.
    bool running = false;
    // Its cancellation was asked (by the user below 100 %, by stopping the
    // wait for a reply, or by dispose): the upload in flight is being ended.
    bool cancelAsked = false;
    // The user asked to stop after the file whose reply is awaited.
    bool cancelRemaining = false;
    QString currentFile;
    // 1-based position of the file being sent, and how many the batch holds.
    qint64 currentIndex = 0;
    qint64 totalFiles = 0;
    // Share of the current file's bytes that the socket has written, 0..100.
    qint64 percent = 0;
    // "1,2 GB de 4,0 GB · 85 MB/s · cerca de 30 s restantes", while the
    // current file's bytes are still going out.
    std::optional<QString> figures;
    // The result lines, oldest first, and for each its mark: Sent for a
    // file that the phone took (a 2xx reply), Unconfirmed for one whose
    // reply the user stopped waiting for; every other line tells of
    // something that did not happen.
    QStringList log;
    QList<LineMark> logMarks;

    // The base names of the files of the last batch that did not arrive
    // and may be sent again, in the batch's order; empty while one runs.
    QStringList notSent;
    // The files of the last batch whose reply the user stopped waiting
    // for: the phone may have them, so they are listed apart and left out
    // of what is sent again.
    QStringList unconfirmed;

    // How long the phone's reply has been awaited since the current file's
    // last byte went out; 0 while bytes are still going.
    qint64 waitedMs = 0;

    // The whole batch: bytes of the files done and of the current one so
    // far, against the sum of every file's length (0 for a file whose
    // length could not be read; the sum is 0 until the lengths are in),
    // and the time left for all of it at the settled speed.
    qint64 batchBytesDone = 0;
    qint64 batchBytesTotal = 0;
    std::optional<double> batchSecondsLeft;
    // The batch line counts only the files that will go: those that the
    // destination's own rules refuse (an extension it does not take, a
    // length over its limit once the lengths are in) get their result
    // line in order, but are no part of "N de M" nor of the bytes. M is
    // how many will go; N how many of them have had their turn, the
    // current one included, at least 1: a refused file's turn leaves it as
    // it was.
    qint64 batchFileIndex = 0;
    qint64 batchFiles = 0;

    // The wait for a reply after which the user is offered a way out: a
    // phone that took every byte and says nothing would otherwise hold the
    // window for as long as the upload allows (an hour).
    static constexpr qint64 stopWaitingAfterMs = 30'000;

    // Every byte of the current file is out and the phone's reply is what
    // the upload waits for. Progress counts only bytes written, so 100 %
    // means exactly this and nothing earlier.
    bool waitingForReply() const { return running && percent >= 100; }

    // The current file is the batch's last: nothing would be left to skip.
    bool onLastFile() const { return currentIndex >= totalFiles; }

    // The reply has been awaited long enough to offer to stop waiting.
    bool stopWaitingAllowed() const { return waitingForReply() && waitedMs >= stopWaitingAfterMs; }

    // Whether the cancel button does anything now. Not once a cancel was
    // asked. Not at 100 % of the last file either, until the wait is long:
    // its bytes are all with the phone, which may well have stored them, so
    // aborting the reply would report a file as "Envio cancelado." that
    // arrived; and with no file after it, "Cancelar restantes" has nothing
    // to stop. Once the phone has kept silent for long, stopping the wait
    // is offered under its own name, never as a cancel.
    bool cancelAllowed() const
    {
        if (!running || cancelAsked)
            return false;
        if (stopWaitingAllowed())
            return true;
        return !cancelRemaining && !(waitingForReply() && onLastFile());
    }

    // The batch line under the file's figures is for a batch of several
    // files that will go, while bytes of it are still going out.
    bool showsBatchLine() const
    {
        return running && batchFiles > 1 && !(waitingForReply() && onLastFile());
    }
};
