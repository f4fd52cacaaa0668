#include "send_page_state.h"

#include "destination.h"
#include "detached.h"
#include "failures.h"
#include "log_categories.h"
#include "transfer_host.h"
#include "upload_cancellation.h"

#include <QRandomGenerator>
#include <QTimer>
#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString serviceType = u"_zelvorapro._tcp"_s;
const QString startFailed = u"Não foi possível anunciar o computador na rede."_s;

// Withdraws the announcement without anyone waiting. The state is held
// until the stop is done, since it owns the broadcaster being awaited; a
// failure to withdraw has nobody left to tell.
QCoro::Task<> stopAnnouncement([[maybe_unused]] std::shared_ptr<SendPageState> state,
                               Broadcaster* broadcaster)
{
    try {
        co_await broadcaster->stop();
    } catch (...) {
        // Whatever the platform throws here, the screen is already gone and
        // the application may be quitting: ending it for that would be worse.
    }
}

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::shared_ptr<SendPageState> SendPageState::create(Options options)
{
    return std::shared_ptr<SendPageState>(new SendPageState(std::move(options)));
}

SendPageState::SendPageState(Options options)
    : _options(std::move(options)), _queue(*this, _options.openFile),
      _figures(_options.clock ? _options.clock : TransferFigures::Clock(steadyMs))
{
    _figuresTick.setInterval(figuresTickMs);
    QObject::connect(&_figuresTick, &QTimer::timeout, &_redrawContext, [this] {
        if (_mounted)
            requestRedraw();
    });
}

QString SendPageState::nameFor(quint32 draw)
{
    return u"Mac "_s + QString::number(draw).rightJustified(4, u'0');
}

void SendPageState::initState()
{
    _name = _drawName();
    _draws = 1;
    std::weak_ptr<SendPageState> weak = weak_from_this();
    auto onChanged = [weak] {
        if (auto self = weak.lock())
            self->_onHostChanged();
    };
    _host = _options.makeHost ? _options.makeHost(onChanged) : TransferHost::create(onChanged);
    _mounted = true;
    launchDetached(_start());
}

QString SendPageState::_drawName() const
{
    const quint32 draw = _options.random ? _options.random(10000)
                                         : QRandomGenerator::system()->bounded(quint32(10000));
    return nameFor(draw);
}

// Announces under the drawn name for as long as the screen lives. When the
// network turns out to hold that name already, the broadcaster withdraws
// and says so; the page then draws a new name, shows it and announces that
// instead, so that the window never points the phone at another computer.
QCoro::Task<> SendPageState::_start()
{
    auto self = shared_from_this();
    try {
        const quint16 port = co_await _host->listen();
        if (!_mounted)
            co_return;
        for (;;) {
            if (!co_await _announce(port))
                co_return;
            // Until the name is found taken, or the screen goes away.
            co_await _nameTaken.next();
            if (!_mounted)
                co_return;
            const bool drawsLeft = _draws < maxDraws;
            if (drawsLeft) {
                const QString name = _drawName();
                ++_draws;
                setState([this, &name] {
                    _name = name;
                    _announced = false;
                });
            } else {
                setState([this] { _announced = false; });
            }
            // The broadcaster has withdrawn already; its stop ends whatever
            // of it may still be pending, and it is freed only once nothing
            // of it is awaited.
            std::unique_ptr<Broadcaster> taken = std::move(_broadcast);
            co_await taken->stop();
            taken.reset();
            if (!_mounted)
                co_return;
            if (!drawsLeft)
                throw StateError(u"Every name drawn is taken on the network."_s);
        }
    } catch (const std::exception& failure) {
        // Any failure of the network start, of any kind, ends in the one
        // message below; the host is closed so no phone can connect.
        qCDebug(zelvoraHost) << "the network start failed:" << failure.what();
    } catch (...) {
        qCDebug(zelvoraHost) << "the network start failed with an exception of unknown type";
    }
    co_await _host->close();
    if (_mounted)
        setState([this] { _error = startFailed; });
}

QCoro::Task<bool> SendPageState::_announce(quint16 port)
{
    const auto& factory = PlatformServices::instance().broadcaster;
    if (!factory)
        throw StateError(u"No DNS-SD broadcaster is registered."_s);
    std::unique_ptr<Broadcaster> broadcaster = factory(_name, serviceType, port);
    std::weak_ptr<SendPageState> weak = weak_from_this();
    broadcaster->onNameConflict([weak, draw = _draws] {
        if (auto self = weak.lock())
            self->_onNameConflict(draw);
    });
    co_await broadcaster->initialise();
    if (!_mounted) {
        co_await broadcaster->stop();
        co_return false;
    }
    _broadcast = std::move(broadcaster);
    co_await _broadcast->start();
    if (!_mounted)
        co_return false;
    // A clash reported while the start ran is taken by the next wait at
    // once, in this same turn: the new name is set before any frame is
    // drawn with this one announced.
    setState([this] { _announced = true; });
    co_return true;
}

void SendPageState::_onNameConflict(int draw)
{
    if (!_mounted || draw != _draws)
        return;
    // The window stops pointing at the taken name at once, not when the
    // start-up next runs: a frame may be drawn before that.
    setState([this] { _announced = false; });
    _nameTaken.wake();
}

void SendPageState::_onHostChanged()
{
    if (_mounted)
        requestRedraw();
}

void SendPageState::dispose()
{
    _mounted = false;
    if (_cancellation)
        _cancellation->cancel();
    // A computer kept awake past the screen's end would also keep its
    // screen from locking.
    _sleepHold.release();
    _stopFigures();
    if (_broadcast)
        launchDetached(stopAnnouncement(shared_from_this(), _broadcast.get()));
    // A state that was never started has no host to close.
    if (_host)
        launchDetached(_host->close());
    // The start-up may be waiting for a clash that will never come now.
    _nameTaken.wake();
}

void SendPageState::attachView(ApplyView apply)
{
    _apply = std::move(apply);
}

void SendPageState::setState(const std::function<void()>& change)
{
    change();
    requestRedraw();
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

void SendPageState::_startFigures(qint64 length)
{
    _figures.start(length);
    _figuresLive = true;
    _figuresTick.start();
    // The sizes show as soon as the length is known.
    requestRedraw();
}

void SendPageState::_reportFigures(qint64 sent)
{
    if (!_figuresLive)
        return;
    if (_figures.report(sent))
        requestRedraw();
}

void SendPageState::_stopFigures()
{
    _figuresLive = false;
    _figuresTick.stop();
}

bool SendPageState::batchRunning() const
{
    return _cancellation != nullptr;
}

bool SendPageState::dropAllowed() const
{
    return _host && _host->destination() && !batchRunning() && !_picking;
}

bool SendPageState::cancelAllowed() const
{
    return batchRunning() && !_cancellation->cancelled && !_cancelRemaining &&
           !(_percent >= 100 && _currentIndex >= _totalFiles);
}

void SendPageState::selectPressed()
{
    if (_mounted)
        launchDetached(_queue._selectFiles());
}

void SendPageState::disconnectPressed()
{
    if (_mounted && !batchRunning())
        _host->disconnect();
}

void SendPageState::cancelPressed()
{
    if (_mounted && cancelAllowed())
        _queue._cancelUpload();
}

void SendPageState::dragEntered()
{
    if (_mounted)
        setState([this] { _dragging = true; });
}

void SendPageState::dragExited()
{
    if (_mounted)
        setState([this] { _dragging = false; });
}

void SendPageState::dropped(const QList<DroppedItem>& items)
{
    if (_mounted)
        _queue._dropFiles(items);
}

QString SendPageState::_statusText() const
{
    const auto& destination = _host ? _host->destination() : nullptr;
    const auto device = _host ? _host->device() : std::nullopt;
    if (_error)
        return *_error;
    if (destination)
        return destination->device + u"  →  "_s + destination->name;
    if (device)
        return u"Conectado a "_s + *device + u". Abra uma biblioteca no Android."_s;
    if (_announced)
        return u"No Android, toque em Importar pelo aplicativo e selecione "_s + _name + u"."_s;
    return u"Preparando a conexão…"_s;
}

SendPageViewModel SendPageState::viewModel() const
{
    const auto& destination = _host ? _host->destination() : nullptr;
    const bool hasDevice = _host && _host->device().has_value();
    const bool running = batchRunning();

    SendPageViewModel model;
    model.name = _name;
    model.status = _statusText();
    model.failed = _error.has_value();
    if (destination)
        model.formats =
            destination->formats() + u" • Até "_s + destination->sizeLimit() + u" por arquivo"_s;
    model.dropEnabled = dropAllowed();
    if (model.dropEnabled)
        model.dropText = u"Arraste e solte os arquivos aqui para enviar"_s;
    else if (running)
        model.dropText = u"Envio em andamento"_s;
    else
        model.dropText = u"Conecte um destino para soltar arquivos"_s;
    model.highlighted = _dragging;
    model.disconnectVisible = hasDevice;
    model.disconnectEnabled = hasDevice && !running;

    model.progressVisible = running;
    if (running) {
        model.progressText = QString::number(_currentIndex) + u"/"_s +
                             QString::number(_totalFiles) + u" · "_s + _currentFile;
        model.percentText = QString::number(_percent) + u"%"_s;
        model.percent = int(_percent);
        model.cancelLabel = _percent == 100 && _currentIndex < _totalFiles ? u"Cancelar restantes"_s
                                                                           : u"Cancelar"_s;
        model.cancelEnabled = cancelAllowed();
        model.waitingVisible = _percent == 100;
        if (_figuresLive && _percent < 100)
            model.figures = _figures.text();
    }
    model.log = _log;
    return model;
}

void SendPageState::build()
{
    if (!_apply)
        return;
    ++_builds;
    _apply(viewModel());
}
