#pragma once

#include "line_mark.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Everything the send screen shows, worked out from the state in one place
// (the free function viewModel) and applied to the widgets in one place
// (SendPageView::apply). A new thing to show is a new field here.
struct SendPageViewModel {
    // The card.
    QString name;
    QString status;
    // The status is the start-up failure, shown as an error.
    bool failed = false;
    // The accepted formats and the size limit; shown only with a destination.
    std::optional<QString> formats;
    QString dropText;
    // The drop zone, its drop target and the select button take input.
    bool dropEnabled = false;
    bool highlighted = false;
    bool disconnectVisible = false;
    bool disconnectEnabled = false;

    // The progress block, shown only while a batch runs; the rest of this
    // group is meaningful only then.
    bool progressVisible = false;
    QString progressText;
    QString percentText;
    int percent = 0;
    QString cancelLabel;
    bool cancelEnabled = false;
    bool waitingVisible = false;
    // "Aguardando confirmação do Android.", counting the wait once it is long.
    QString waitingText;
    // How much of how much, how fast, how long: only while the current file
    // is still being sent (below 100 %), under the progress bar.
    std::optional<QString> figures;
    // The whole batch of several files, under the figures.
    std::optional<QString> batchLine;

    // The result lines, oldest first; the list shows only when there are
    // some. For each, its mark: sent, not sent, or without the phone's
    // confirmation.
    QStringList log;
    QList<LineMark> logMarks;

    // The files of the last batch that did not arrive, under a summary row
    // ("2 arquivos não enviados") whose button sends them again.
    QStringList notSent;
    QString notSentSummary;
    bool retryEnabled = false;
    // The files whose reply the user stopped waiting for, listed apart
    // ("2 sem confirmação do Android") and not sent again by "Enviar de
    // novo"; their own button sends them anyway, under the rule of
    // retryEnabled.
    QStringList unconfirmed;
    QString unconfirmedSummary;
    bool retryUnconfirmedEnabled = false;
};
