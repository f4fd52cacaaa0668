/*
 * Builds the send screen's model afresh from the snapshots, flags and link state passed in,
 * keeping nothing between calls. The helpers choose each text by testing conditions in order, so
 * their order sets which state wins. viewModel() fills the status and drop area first, then either
 * the running batch's progress or the folder walk's, and last the log and the lists of files to
 * send again. Fields it does not set keep the model's defaults, which is how a finished batch's
 * figures disappear.
 */
#include "view_model.h"

#include "destination.h"
#include "figures_text.h"
#include "outside_text.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The first case that applies gives the status line.
QString statusText(const AnnouncementSnapshot& announcement, const Destination* destination,
                   const std::optional<QString>& device)
{
    // An error outranks even a live destination.
    if (announcement.error)
        return *announcement.error;
    // Tested before `device`, since a phone can be connected with no library open; the other way
    // round, the destination would never show.
    if (destination)
        return outsideText(destination->device) + u"  →  "_s + outsideText(destination->name);
    if (device)
        return u"Conectado a "_s + outsideText(*device) + u". Abra uma biblioteca no Android."_s;
    if (announcement.announced)
        return u"No Android, toque em Importar pelo aplicativo e selecione "_s + announcement.name +
               u"."_s;
    return u"Preparando a conexão…"_s;
}

const QString walkingText = u"Procurando arquivos nas pastas…"_s;

QString dropText(bool allowed, bool running, bool walking)
{
    // The walk comes first, so its text shows whatever the other two flags say.
    if (walking)
        return walkingText;
    if (allowed)
        return u"Arraste e solte os arquivos aqui para enviar"_s;
    if (running)
        return u"Envio em andamento"_s;
    return u"Conecte um destino para soltar arquivos"_s;
}

QString waitedText(qint64 waitedMs)
{
    // Whole seconds, rounded down: 125000 ms gives 125 s and reads "2 min 5 s", 120000 ms reads "2
    // min", and 59999 ms still "59 s". Minutes are not turned into hours.
    const qint64 seconds = waitedMs / 1000;
    if (seconds < 60)
        return QString::number(seconds) + u" s"_s;
    QString text = QString::number(seconds / 60) + u" min"_s;
    if (seconds % 60 != 0)
        text += u" "_s + QString::number(seconds % 60) + u" s"_s;
    return text;
}

QString waitingText(const BatchSnapshot& batch)
{
    if (!batch.stopWaitingAllowed())
        return u"Aguardando confirmação do Android."_s;
    return u"Aguardando confirmação do Android há "_s + waitedText(batch.waitedMs) + u"."_s;
}

QString cancelLabel(const BatchSnapshot& batch)
{
    // Must come before the next test, which a long wait on any file but the last also meets;
    // swapped, the button would offer to cancel the rest when a press stops the wait.
    if (batch.stopWaitingAllowed())
        return u"Parar de aguardar"_s;
    if (batch.waitingForReply() && !batch.onLastFile())
        return u"Cancelar restantes"_s;
    return u"Cancelar"_s;
}

QString notSentSummary(qsizetype count)
{
    // Zero would take the plural, but viewModel() asks only for a list that has files.
    if (count == 1)
        return u"1 arquivo não enviado"_s;
    return QString::number(count) + u" arquivos não enviados"_s;
}

} // namespace

SendPageViewModel viewModel(const AnnouncementSnapshot& announcement, const BatchSnapshot& batch,
                            const PageFlags& flags, const Destination* destination,
                            const std::optional<QString>& device)
{
    const bool hasDevice = device.has_value();
    SendPageViewModel model;
    model.name = announcement.name;
    model.status = statusText(announcement, destination, device);
    model.failed = announcement.error.has_value();
    if (destination)
        model.formats =
            destination->formats() + u" • Até "_s + destination->sizeLimit() + u" por arquivo"_s;
    // Worked out once and reused below for the drop text and both retry buttons, so they agree on
    // whether files can be sent now.
    model.dropEnabled = dropAllowed(destination != nullptr, batch, flags);
    model.dropText = dropText(model.dropEnabled, batch.running, flags.walking);
    model.highlighted = flags.dragging;
    model.disconnectVisible = hasDevice;
    // During a batch the button stays in view but disabled.
    model.disconnectEnabled = hasDevice && !batch.running;

    model.progressVisible = batch.running;
    if (batch.running) {
        // Counts every file of the batch, refused ones included, while the batch line has its own
        // index and total: with two of four files refused, the last shows "4/4" here and "2 de 2"
        // there.
        model.progressText = QString::number(batch.currentIndex) + u"/"_s +
                             QString::number(batch.totalFiles) + u" · "_s +
                             outsideText(batch.currentFile);
        model.percentText = QString::number(batch.percent) + u"%"_s;
        model.percent = int(batch.percent);
        model.cancelLabel = cancelLabel(batch);
        model.cancelEnabled = batch.cancelAllowed();
        model.waitingVisible = batch.waitingForReply();
        if (model.waitingVisible)
            model.waitingText = waitingText(batch);
        // At 100 % the waiting line takes the figures' place.
        if (!batch.waitingForReply())
            model.figures = batch.figures;
        if (batch.showsBatchLine())
            model.batchLine =
                batchLineText(batch.batchFileIndex, batch.batchFiles, batch.batchBytesDone,
                              batch.batchBytesTotal, batch.batchSecondsLeft);
    } else if (flags.walking) {
        // A walk of large folders can take a while: it says so where the
        // batch will show, and can be given up.
        model.progressVisible = true;
        model.progressText = walkingText;
        model.cancelLabel = u"Cancelar"_s;
        model.cancelEnabled = true;
    }
    model.log = batch.log;
    model.logMarks = batch.logMarks;
    // Held back while a batch runs, so that sending again is offered only once it has ended.
    if (!batch.running && !batch.unconfirmed.isEmpty()) {
        for (const QString& name : batch.unconfirmed)
            model.unconfirmed.append(outsideText(name));
        // "sem confirmação" reads the same for one file and for many.
        model.unconfirmedSummary =
            QString::number(batch.unconfirmed.size()) + u" sem confirmação do Android"_s;
        model.retryUnconfirmedEnabled = model.dropEnabled;
    }
    // Independent of the list above: after a stopped wait, a.mp3 can be unconfirmed while b.mp3 is
    // listed here. Without a destination the list still shows, with its button disabled.
    if (!batch.running && !batch.notSent.isEmpty()) {
        for (const QString& name : batch.notSent)
            model.notSent.append(outsideText(name));
        model.notSentSummary = notSentSummary(batch.notSent.size());
        model.retryEnabled = model.dropEnabled;
    }
    return model;
}
