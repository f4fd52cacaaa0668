#include "send_page_state.h"

#include "after_cleanup.h"
#include "destination.h"
#include "detached.h"
#include "failures.h"
#include "transfer_host.h"
#include "view_model.h"

#include <QTimer>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString pickerLabel = u"Arquivos do Zelvora Pro"_s;
const QString pickerFailed = u"Não foi possível abrir o seletor de arquivos."_s;
const QString onlyFolders = u"Solte arquivos no formato aceito pelo destino."_s;

} // namespace

std::shared_ptr<SendPageState> SendPageState::create(Services services, Options options)
{
    return std::shared_ptr<SendPageState>(
        new SendPageState(std::move(services), std::move(options)));
}

SendPageState::SendPageState(Services services, Options options)
    : _services(std::move(services)), _options(std::move(options))
{
}

void SendPageState::initState()
{
    std::weak_ptr<SendPageState> weak = weak_from_this();
    auto onChanged = [weak] {
        if (auto self = weak.lock())
            self->_onOwnerChanged();
    };
    _host = _options.makeHost ? _options.makeHost(onChanged) : TransferHost::create(onChanged);
    // A failed start leaves the link closed for the run, so that no phone
    // connects to a computer the window says is not announced.
    auto onStartFailed = [weak] {
        if (auto self = weak.lock())
            launchDetached(self->_host->close());
    };
    _announcement = Announcement::create(
        {_host, _services.broadcaster, _options.random, onChanged, onStartFailed});
    _batch = Batch::create(_host,
                           {_services.bookmarks, _services.sleepInhibitor, _services.batchNotice,
                            _options.openFile, _options.clock},
                           onChanged);
    _mounted = true;
    _announcement->start();
}

void SendPageState::_onOwnerChanged()
{
    if (_mounted)
        requestRedraw();
}

void SendPageState::dispose()
{
    _mounted = false;
    // The batch is cancelled before the announcement is withdrawn and the
    // link closed, so that its upload ends as a cancel.
    if (_batch)
        _batch->dispose();
    if (_announcement)
        _announcement->dispose();
    // A state that was never started has no link to close.
    if (_host)
        launchDetached(_host->close());
}

AnnouncementSnapshot SendPageState::announcement() const
{
    return _announcement ? _announcement->snapshot() : AnnouncementSnapshot{};
}

BatchSnapshot SendPageState::batch() const
{
    return _batch ? _batch->snapshot() : BatchSnapshot{};
}

void SendPageState::attachView(ApplyView apply)
{
    _apply = std::move(apply);
}

void SendPageState::requestRedraw()
{
    if (_redrawPending || !_mounted)
        return;
    _redrawPending = true;
    // The timer's context ends with the state, so a build never runs on a
    // state that is gone.
    QTimer::singleShot(0, &_redrawContext, [this] {
        _redrawPending = false;
        if (_mounted)
            build();
    });
}

SendPageViewModel SendPageState::viewModel() const
{
    const Destination* destination = _host ? _host->destination().get() : nullptr;
    const std::optional<QString> device = _host ? _host->device() : std::nullopt;
    return ::viewModel(announcement(), batch(), _flags, destination, device);
}

void SendPageState::build()
{
    if (!_apply)
        return;
    ++_builds;
    _apply(viewModel());
}

void SendPageState::_setFlags(const std::function<void(PageFlags&)>& change)
{
    change(_flags);
    requestRedraw();
}

bool SendPageState::_dropAllowed() const
{
    return _host && dropAllowed(_host->destination() != nullptr, batch(), _flags);
}

void SendPageState::selectPressed()
{
    if (_mounted && _dropAllowed())
        launchDetached(_selectFiles());
}

void SendPageState::disconnectPressed()
{
    if (_mounted && !_batch->running())
        _host->disconnect();
}

void SendPageState::cancelPressed()
{
    if (_mounted && batch().cancelAllowed())
        _cancelUpload();
}

// "Enviar de novo": the files of the last batch that did not arrive, to the
// destination current now, under the same guards as a drop.
void SendPageState::retryPressed()
{
    if (_mounted && _dropAllowed() && !batch().notSent.isEmpty())
        launchDetached(_batch->retry(_host->destination()));
}

void SendPageState::dragEntered()
{
    if (_mounted)
        _setFlags([](PageFlags& flags) { flags.dragging = true; });
}

void SendPageState::dragExited()
{
    if (_mounted)
        _setFlags([](PageFlags& flags) { flags.dragging = false; });
}

void SendPageState::dropped(const QList<DroppedItem>& items)
{
    if (_mounted)
        _dropFiles(items);
}

QCoro::Task<> SendPageState::_selectFiles()
{
    if (!_dropAllowed())
        co_return;
    auto self = shared_from_this();
    _setFlags([](PageFlags& flags) { flags.picking = true; });
    // The flag is cleared on every path, also before a programming error
    // passes on.
    QCoro::Task<> picking =
        afterCleanup(_pick(_host->destination()), [this](const std::exception_ptr&) {
            if (_mounted)
                _setFlags([](PageFlags& flags) { flags.picking = false; });
        });
    co_await std::move(picking);
}

QCoro::Task<> SendPageState::_pick(std::shared_ptr<const Destination> destination)
{
    try {
        const std::shared_ptr<FileOpenPanel>& panel = _services.filePanel;
        if (!panel)
            throw std::logic_error("no file-open panel is installed");
        FileFilter filter{pickerLabel, {}};
        for (const QString& extension : destination->extensions)
            filter.extensions.append(extension.mid(1));
        QList<FileToSend> files;
        if (destination->singleZip()) {
            if (std::optional<QString> chosen = co_await panel->pickOne(filter))
                files.append(FileToSend{*chosen, std::nullopt});
        } else {
            for (const QString& path : co_await panel->pickMany(filter))
                files.append(FileToSend{path, std::nullopt});
        }
        if (_mounted && !files.isEmpty())
            co_await _batch->start(destination, std::move(files));
    } catch (const ExpectedFailure&) {
        // The batch turns the failures of its files into lines itself, so
        // what lands here is the panel's own.
        if (_mounted)
            _batch->note(pickerFailed);
    }
}

void SendPageState::_dropFiles(const QList<DroppedItem>& items)
{
    // A drop always ends the highlight, whether or not it is taken.
    _setFlags([](PageFlags& flags) { flags.dragging = false; });
    if (!_dropAllowed())
        return;
    QList<FileToSend> files;
    for (const DroppedItem& item : items) {
        if (!item.isFolder)
            files.append(FileToSend{item.path, item.bookmark, item.nativePath});
    }
    if (files.isEmpty()) {
        _batch->note(onlyFolders);
        return;
    }
    // Nobody waits for a batch from a drop: a programming error in it reaches
    // the application-wide handler.
    launchDetached(_batch->start(_host->destination(), std::move(files)));
}

void SendPageState::_cancelUpload()
{
    _batch->cancel();
}
