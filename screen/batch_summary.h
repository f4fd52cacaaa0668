#pragma once

#include <QString>

// How a batch ended, counted for the notification that tells the user.
struct BatchSummary {
    // The library of the destination the batch went to.
    QString library;
    // Files the phone confirmed.
    int sent = 0;
    // Files that got a failure line of their own.
    int failed = 0;
    // Files never finished: cancelled, or left when the batch stopped.
    int notSent = 0;
    // The user cancelled the batch, or the files after the current one; a
    // stop of the wait for a reply is no cancel.
    bool cancelledByUser = false;

    // A batch of no files tells nobody.
    bool worthTelling() const { return sent + failed + notSent > 0; }
    // "Envio concluído", or "Envio cancelado" after a cancel.
    QString title() const;
    // "3 arquivos enviados para Músicas do ensaio; 1 com falha."
    QString body() const;
};
