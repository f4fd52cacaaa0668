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
const QString dropNotRead = u"Não foi possível ler os arquivos soltos."_s;

} // namespace

std::shared_ptr<SendPageState> SendPageState::create(Services services)
{
    return create(std::move(services), Options());
}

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
    // A walk in flight stops at its next entry and tells nobody.
    if (_gathering)
        _gathering->cancel();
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
    if (!_mounted)
        return;
    if (batch().cancelAllowed())
        _cancelUpload();
    else if (_gathering)
        // The drop is given up: no batch, no line.
        _endGathering();
}

// "Enviar de novo": the files of the last batch that did not arrive, to the
// destination current now, under the same guards as a drop.
void SendPageState::retryPressed()
{
    if (_mounted && _dropAllowed() && !batch().notSent.isEmpty())
        launchDetached(_batch->retry(_host->destination()));
}

// "Enviar mesmo assim": the files whose reply the user stopped waiting for,
// on the user's word that a second copy on the phone is acceptable; under
// the guards of "Enviar de novo".
void SendPageState::retryUnconfirmedPressed()
{
    if (_mounted && _dropAllowed() && !batch().unconfirmed.isEmpty())
        launchDetached(_batch->retryUnconfirmed(_host->destination()));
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

void SendPageState::dropped(DroppedItems items)
{
    if (_mounted)
        _dropFiles(std::move(items));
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

// A drop goes to the destination current when it was made. Its items are
// gathered on the pool, and until they are in no other drop or pick is
// taken, so that the batch it starts is the one the user expects.
void SendPageState::_dropFiles(DroppedItems items)
{
    // A drop always ends the highlight, whether or not it is taken.
    _setFlags([](PageFlags& flags) { flags.dragging = false; });
    if (!_dropAllowed())
        return;
    std::shared_ptr<const Destination> destination = _host->destination();
    std::weak_ptr<SendPageState> weak = weak_from_this();
    DropGathering::Events events;
    events.walking = [weak] {
        if (auto self = weak.lock(); self && self->_mounted)
            self->_setFlags([](PageFlags& flags) { flags.walking = true; });
    };
    events.gathered = [weak, destination](DropGathering::Gathered gathered) {
        if (auto self = weak.lock(); self && self->_mounted)
            self->_dropGathered(destination, std::move(gathered));
    };
    // Only what the destination takes is taken from inside folders: a cover
    // image or a text file beside the songs is not worth a line.
    auto accepts = [destination](const QString& name) { return destination->accepts(name); };
    _setFlags([](PageFlags& flags) { flags.gathering = true; });
    _gathering = std::make_unique<DropGathering>(std::move(items), std::move(accepts),
                                                 std::move(events), _options.dropLookUpLimitMs);
}

void SendPageState::_dropGathered(const std::shared_ptr<const Destination>& destination,
                                  DropGathering::Gathered gathered)
{
    _endGathering();
    if (gathered.timedOut) {
        _batch->note(dropNotRead);
        return;
    }
    if (destination != _host->destination()) {
        _batch->note(destinationChangedMessage());
        return;
    }
    if (gathered.files.isEmpty()) {
        _batch->note(onlyFolders);
        return;
    }
    // Nobody waits for a batch from a drop: a programming error in it reaches
    // the application-wide handler.
    launchDetached(_batch->start(destination, std::move(gathered.files), gathered.notice));
}

void SendPageState::_endGathering()
{
    // Freed on a later turn: this may run inside one of its reports.
    if (DropGathering* gathering = _gathering.release()) {
        gathering->cancel();
        QTimer::singleShot(0, [gathering] { delete gathering; });
    }
    _setFlags([](PageFlags& flags) {
        flags.gathering = false;
        flags.walking = false;
    });
}

void SendPageState::_cancelUpload()
{
    _batch->cancel();
}
