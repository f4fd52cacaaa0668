#pragma once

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
    // Its cancellation was asked (by the user below 100 %, or by dispose).
    bool cancelled = false;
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
    // The result lines, oldest first.
    QStringList log;

    // Every byte of the current file is out and the phone's reply is what
    // the upload waits for. Progress counts only bytes written, so 100 %
    // means exactly this and nothing earlier.
    bool waitingForReply() const { return running && percent >= 100; }

    // The current file is the batch's last: nothing would be left to skip.
    bool onLastFile() const { return currentIndex >= totalFiles; }

    // Whether the cancel button does anything now. Not once a cancel was
    // asked. Not at 100 % of the last file either: its bytes are all with
    // the phone, which may well have stored them, so aborting the reply
    // would report a file as "Envio cancelado." that arrived; and with no
    // file after it, "Cancelar restantes" has nothing to stop.
    bool cancelAllowed() const
    {
        return running && !cancelled && !cancelRemaining && !(waitingForReply() && onLastFile());
    }
};
