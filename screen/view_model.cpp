#include "view_model.h"

#include "destination.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The first case that applies gives the status line.
QString statusText(const AnnouncementSnapshot& announcement, const Destination* destination,
                   const std::optional<QString>& device)
{
    if (announcement.error)
        return *announcement.error;
    if (destination)
        return destination->device + u"  →  "_s + destination->name;
    if (device)
        return u"Conectado a "_s + *device + u". Abra uma biblioteca no Android."_s;
    if (announcement.announced)
        return u"No Android, toque em Importar pelo aplicativo e selecione "_s + announcement.name +
               u"."_s;
    return u"Preparando a conexão…"_s;
}

QString dropText(bool allowed, bool running)
{
    if (allowed)
        return u"Arraste e solte os arquivos aqui para enviar"_s;
    if (running)
        return u"Envio em andamento"_s;
    return u"Conecte um destino para soltar arquivos"_s;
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
    model.dropEnabled = dropAllowed(destination != nullptr, batch, flags);
    model.dropText = dropText(model.dropEnabled, batch.running);
    model.highlighted = flags.dragging;
    model.disconnectVisible = hasDevice;
    model.disconnectEnabled = hasDevice && !batch.running;

    model.progressVisible = batch.running;
    if (batch.running) {
        model.progressText = QString::number(batch.currentIndex) + u"/"_s +
                             QString::number(batch.totalFiles) + u" · "_s + batch.currentFile;
        model.percentText = QString::number(batch.percent) + u"%"_s;
        model.percent = int(batch.percent);
        model.cancelLabel = batch.waitingForReply() && !batch.onLastFile() ? u"Cancelar restantes"_s
                                                                           : u"Cancelar"_s;
        model.cancelEnabled = batch.cancelAllowed();
        model.waitingVisible = batch.waitingForReply();
        // At 100 % the waiting line takes the figures' place.
        if (!batch.waitingForReply())
            model.figures = batch.figures;
    }
    model.log = batch.log;
    return model;
}
