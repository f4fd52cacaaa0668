// The send queue: turns picked or dropped files into one batch of uploads,
// keeps the progress fields current and is the one place where the failures
// of the transfer link become text for the user.
#include "detached.h"
#include "failures.h"
#include "file_chunk_source.h"
#include "send_page_state.h"
#include "transfer_host.h"
#include "upload_cancellation.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString pickerLabel = u"Arquivos do Zelvora Pro"_s;
const QString pickerFailed = u"Não foi possível abrir o seletor de arquivos."_s;
const QString onlyFolders = u"Solte arquivos no formato aceito pelo destino."_s;
const QString oneZipOnly = u"Envie um ZIP de MultiTrack por vez."_s;
const QString cancelledLine = u" · Envio cancelado."_s;
const QString unreachableLine =
    u" · O computador não conseguiu acessar o Android pela rede local."_s;
const QString oneRemaining = u"1 arquivo restante não enviado."_s;
const QString manyRemaining = u" arquivos restantes não enviados."_s;
const QString connectionBroken = u"Conexão interrompida."_s;
const QString sendFailed = u"Falha no envio."_s;
const QString remainingCancelled = u"Arquivos restantes cancelados."_s;
const QString separator = u" · "_s;

// How the batch goes on after one file's failure.
enum class After { next, stop };

// The whole-number share of `sent` in `length`, clamped to 0..100.
qint64 percentOf(qint64 sent, qint64 length)
{
    if (length <= 0)
        return 0;
    // sent × 100 stays far from overflow for any file a disk can hold.
    return std::clamp<qint64>(sent * 100 / length, 0, 100);
}

} // namespace

QString FileToSend::baseName() const
{
    const auto slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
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

void SendPageState::dragEntered()
{
    setState([this] { _dragging = true; });
}

void SendPageState::dragExited()
{
    setState([this] { _dragging = false; });
}

QCoro::Task<> SendPageState::_selectFiles()
{
    auto destination = _host ? _host->destination() : nullptr;
    if (!destination || _cancellation || _picking)
        co_return;
    auto self = shared_from_this();
    setState([this] { _picking = true; });

    // A programming error is kept aside so that _picking is still cleared
    // before it passes on.
    std::exception_ptr programmingError;
    bool panelFailed = false;
    try {
        FileFilter filter{pickerLabel, {}};
        for (const QString& extension : destination->extensions)
            filter.extensions.append(extension.mid(1));
        std::shared_ptr<FileOpenPanel> panel = PlatformServices::instance().filePanel;
        if (!panel)
            throw IoError(u"No file-open panel is installed."_s);
        QList<FileToSend> files;
        if (destination->singleZip()) {
            if (std::optional<QString> chosen = co_await panel->pickOne(filter))
                files.append(FileToSend{*chosen, std::nullopt});
        } else {
            for (const QString& path : co_await panel->pickMany(filter))
                files.append(FileToSend{path, std::nullopt});
        }
        if (_mounted && !files.isEmpty())
            co_await _sendFiles(destination, std::move(files));
    } catch (const ExpectedFailure&) {
        panelFailed = true;
    } catch (...) {
        programmingError = std::current_exception();
    }
    if (panelFailed && _mounted)
        setState([this] { _log.append(pickerFailed); });
    if (_mounted)
        setState([this] { _picking = false; });
    if (programmingError)
        std::rethrow_exception(programmingError);
}

void SendPageState::_dropFiles(const QList<DroppedItem>& items)
{
    setState([this] { _dragging = false; });
    auto destination = _host ? _host->destination() : nullptr;
    if (!destination || _cancellation || _picking)
        return;
    QList<FileToSend> files;
    for (const DroppedItem& item : items) {
        if (!item.isFolder)
            files.append(FileToSend{item.path, item.bookmark});
    }
    if (files.isEmpty()) {
        setState([this] { _log.append(onlyFolders); });
        return;
    }
    // Nobody waits for a batch from a drop: a programming error in it reaches
    // the application-wide handler.
    launchDetached(_sendFiles(std::move(destination), std::move(files)));
}

QCoro::Task<> SendPageState::_sendFiles(std::shared_ptr<const Destination> destination,
                                        QList<FileToSend> files)
{
    // The guard and the batch start run before any wait, so that no second
    // batch can slip in between them.
    if (destination->singleZip() && files.size() != 1) {
        setState([this] { _log.append(oneZipOnly); });
        co_return;
    }
    auto self = shared_from_this();
    auto cancellation = std::make_shared<UploadCancellation>();
    setState([&] {
        _cancellation = cancellation;
        _cancelRemaining = false;
        _totalFiles = files.size();
        _currentIndex = 1;
        _currentFile = files.first().baseName();
        _percent = 0;
        _log.clear();
    });

    std::exception_ptr programmingError;
    try {
        for (qsizetype i = 0; i < files.size() && _mounted; ++i) {
            if (cancellation->cancelled || _cancelRemaining)
                break;
            if (destination != _host->destination()) {
                setState([this] { _log.append(destinationChangedMessage()); });
                break;
            }
            const FileToSend& file = files.at(i);
            const QString name = file.baseName();
            setState([&] {
                _currentFile = name;
                _currentIndex = i + 1;
                _percent = 0;
            });

            const std::shared_ptr<BookmarkAccess> bookmarks =
                PlatformServices::instance().bookmarks;
            bool accessOpen = false;
            After after = After::next;
            QStringList lines;
            try {
                if (file.bookmark) {
                    if (!bookmarks)
                        throw IoError(u"No bookmark access is registered."_s);
                    accessOpen = co_await bookmarks->startAccess(*file.bookmark);
                }
                const qint64 length = co_await FileChunkSource::length(file.path);
                std::shared_ptr<ChunkSource> chunks = _options.openFile
                                                          ? _options.openFile(file.path)
                                                          : FileChunkSource::open(file.path);
                // Runs inside send, between chunks, while this batch holds
                // the state; it redraws only when the whole percentage moves.
                auto progress = [this, cancellation, length](qint64 sent) {
                    const qint64 percent = percentOf(sent, length);
                    if (_mounted && !cancellation->cancelled && percent != _percent)
                        setState([this, percent] { _percent = percent; });
                };
                // The call is made apart from the wait: GCC 12 mishandles
                // the temporaries of a coroutine call inside co_await.
                QCoro::Task<QString> sending =
                    _host->send(destination, name, length, std::move(chunks), cancellation,
                                std::move(progress));
                const QString reply = co_await std::move(sending);
                lines = {name + separator + reply};
            } catch (const UploadCancelled&) {
                lines = {name + cancelledLine};
                after = After::stop;
            } catch (const UploadConnectionFailed&) {
                const qsizetype remaining = files.size() - i - 1;
                lines = {name + unreachableLine};
                if (remaining == 1)
                    lines.append(oneRemaining);
                else if (remaining > 1)
                    lines.append(QString::number(remaining) + manyRemaining);
                after = After::stop;
            } catch (const StateError& failure) {
                lines = {failure.message()};
                after = After::stop;
            } catch (const HttpError& failure) {
                lines = {name + separator + failure.message()};
            } catch (const FormatError& failure) {
                lines = {name + separator + failure.message()};
            } catch (const SocketError&) {
                lines = {name + separator + connectionBroken};
            } catch (const ExpectedFailure&) {
                lines = {name + separator + sendFailed};
            } catch (...) {
                programmingError = std::current_exception();
            }
            if (!programmingError && _mounted) {
                // Two lines (a failed connection with files left) go in one
                // state change.
                setState([this, &lines] { _log.append(lines); });
            }
            // Access is stopped on every path, also after the screen has
            // gone and after a programming error.
            if (accessOpen && file.bookmark) {
                try {
                    co_await bookmarks->stopAccess(*file.bookmark);
                } catch (const ExpectedFailure&) {
                    // The file's outcome is already told; a failed stop has
                    // nothing to add to it.
                }
            }
            if (programmingError || after == After::stop)
                break;
        }
        if (!programmingError && _mounted && _cancelRemaining)
            setState([this] { _log.append(remainingCancelled); });
    } catch (...) {
        programmingError = std::current_exception();
    }
    if (_mounted)
        setState([this] { _cancellation = nullptr; });
    if (programmingError)
        std::rethrow_exception(programmingError);
}

void SendPageState::_cancelUpload()
{
    setState([this] {
        if (_percent == 100)
            _cancelRemaining = true;
        else if (_cancellation)
            _cancellation->cancel();
    });
}
