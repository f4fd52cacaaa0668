#pragma once

#include "line_mark.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// What one file's failed upload means for the user and for the batch: the
// result lines to append and whether the batch stops after them. The one
// table of failures to texts; it touches no socket, file or field.
struct UploadOutcome {
    QStringList lines;
    // The phone took the file (a 2xx reply).
    bool sent = false;
    bool stopsBatch = false;
    // The file got a failure line of its own; false for a file the phone
    // took and for one that was never sent (cancelled, destination changed).
    bool failed = false;
    // The failure's own words, for diagnostics only: the line may hide them
    // behind a fixed text ("Falha no envio.").
    QString cause;

    // Sending the file again might succeed: false for a file the phone took
    // and for one that the destination's own rules refuse (its extension,
    // its size), which no second try can change.
    bool worthRetrying() const { return !sent && !refusedByDestination && !unconfirmedByPhone; }
    bool refusedByDestination = false;
    // The user stopped waiting for the reply: every byte went out and the
    // phone may well have the file, so sending it again unasked could make
    // a duplicate.
    bool unconfirmedByPhone = false;

    // The mark of the outcome's first line; a second one (files left after
    // a failed connection) is never about a file that went.
    LineMark mark() const
    {
        if (sent)
            return LineMark::Sent;
        return unconfirmedByPhone ? LineMark::Unconfirmed : LineMark::NotSent;
    }

    // The outcome of a file that the phone took: its reply text on the line.
    // The file's name and the phone's texts are shown as outside texts: on
    // one line, in their own direction.
    static UploadOutcome delivered(const QString& name, const QString& reply);

    // The user stopped waiting for a reply that never came: the file may
    // well have arrived, so it is not called a cancel; the batch stops.
    static UploadOutcome unconfirmed(const QString& name);

    // The outcome of `failure` for the file `name`, with `remaining` files
    // of the batch after it. None for a programming error, which is never
    // turned into text and must pass on unchanged.
    static std::optional<UploadOutcome> of(const std::exception_ptr& failure, const QString& name,
                                           qsizetype remaining);
};
