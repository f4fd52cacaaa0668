#pragma once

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
    // How much of how much, how fast, how long: only while the current file
    // is still being sent (below 100 %), under the progress bar.
    std::optional<QString> figures;

    // The result lines, oldest first; the list shows only when there are some.
    QStringList log;
};
