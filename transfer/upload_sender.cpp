// One file, one HTTP request on a connection of its own.
#include "upload_sender.h"

#include "after_cleanup.h"
#include "chunk_reader.h"
#include "failures.h"
#include "http_client.h"
#include "http_reply_parser.h"
#include "strict_utf8.h"
#include "upload_cancellation.h"

#include <QTimer>
#include <QUrl>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// How often the count is read while a chunk drains: often enough for a bar
// that never stands still on a slow link, rarely enough to cost nothing.
constexpr std::chrono::milliseconds progressSampleInterval{100};

// A URI component: UTF-8 bytes, with letters, digits and - _ . ! ~ * ' ( )
// kept and every other byte as %XX in upper-case hex.
QByteArray uriComponent(const QString& text)
{
    return QUrl::toPercentEncoding(text, "!*'()");
}

QString strictUtf8(const QByteArray& bytes)
{
    std::optional<QString> text = decodeStrictUtf8(bytes);
    if (!text)
        throw FormatError(u"A resposta do telefone não é um texto UTF-8 válido."_s);
    return std::move(*text);
}

QString refusalText(const QString& body)
{
    return body.isEmpty() ? u"Envio recusado."_s : body;
}

struct Upload {
    const UploadSender::IsCurrent& isCurrent;
    std::shared_ptr<const Destination> destination;
    QString name;
    qint64 length;
    ChunkReader& reader;
    UploadCancellation& cancellation;
    const std::function<void(qint64)>& progress;
    HttpClient& client;
    std::chrono::milliseconds replyHead;
};

void throwIfCancelled(const UploadCancellation& cancellation)
{
    if (cancellation.cancelled())
        std::rethrow_exception(UploadCancelled::instance());
}

// From the opening of the connection to the decoded reply; the caller owns
// the clean-up.
QCoro::Task<QString> transfer(const Upload& upload)
{
    try {
        co_await upload.client.open(upload.destination->uri);
    } catch (const SocketError&) {
        std::rethrow_exception(UploadConnectionFailed::instance());
    }
    // Before any request byte: a phone that changed target sees a connection
    // that closes with nothing on it.
    if (!upload.isCurrent(upload.destination))
        throw StateError(destinationChangedMessage());

    upload.client.begin("POST", upload.destination->uri, upload.length,
                        {{"x-file-name", uriComponent(upload.name)},
                         {"x-upload-session", upload.destination->session.toUtf8()}});

    // The count is what the phone has received: after each chunk, and
    // several times a second while one drains to a slow phone, what the
    // system took less what it still holds unacknowledged. It never falls,
    // and reaches the length only once the phone has the whole body.
    qint64 reported = 0;
    const auto received = [&upload, &reported] {
        reported = std::max(reported, upload.client.bodyReceived());
        return reported;
    };
    QTimer sampler;
    sampler.setInterval(progressSampleInterval);
    QObject::connect(&sampler, &QTimer::timeout, [&upload, &reported, &received] {
        const qint64 before = reported;
        if (received() > before && !upload.cancellation.cancelled())
            upload.progress(reported);
    });
    sampler.start();

    for (;;) {
        std::optional<QByteArray> chunk = co_await upload.reader.next();
        if (!chunk)
            break;
        throwIfCancelled(upload.cancellation);
        try {
            if (!chunk->isEmpty())
                upload.client.write(*chunk);
            co_await upload.client.flush();
        } catch (const SocketError&) {
            // A phone may refuse before it has read the body, and close: its
            // reason is what the user should read, not the broken write.
            if (std::optional<QByteArray> refusal = upload.client.earlyRefusal())
                throw HttpError(refusalText(strictUtf8(*refusal)));
            throw;
        }
        // The next chunk is asked for only after this, so the network paces
        // the reading: besides this chunk the reader holds at most the one
        // it reads ahead.
        upload.progress(received());
    }
    throwIfCancelled(upload.cancellation);

    // The whole body once the phone has it or has answered, right before
    // the reply is awaited.
    co_await upload.client.end();
    sampler.stop();
    throwIfCancelled(upload.cancellation);
    if (const qint64 before = reported; received() > before)
        upload.progress(reported);
    const int status = co_await upload.client.finish(upload.replyHead);
    const QString text = strictUtf8(co_await upload.client.readBody());
    if (!successStatus(status))
        throw HttpError(refusalText(text));
    co_return text;
}

// Whatever breaks after a cancel is the cancel's doing. Programming errors
// pass through unchanged.
QCoro::Task<QString> transferOrCancelled(const Upload& upload)
{
    try {
        QCoro::Task<QString> sending = transfer(upload);
        co_return co_await std::move(sending);
    } catch (const ExpectedFailure&) {
        if (!upload.cancellation.cancelled())
            throw;
    }
    std::rethrow_exception(UploadCancelled::instance());
}

} // namespace

UploadSender::UploadSender(TransferTimeouts timeouts, IsCurrent isCurrent)
    : _timeouts(timeouts), _isCurrent(std::move(isCurrent))
{
}

QCoro::Task<QString> UploadSender::send(std::shared_ptr<const Destination> destination,
                                        QString name, qint64 length,
                                        std::shared_ptr<ChunkSource> chunks,
                                        std::shared_ptr<UploadCancellation> cancellation,
                                        std::function<void(qint64)> progress)
{
    if (cancellation->cancelled())
        std::rethrow_exception(UploadCancelled::instance());
    if (!_isCurrent(destination))
        throw StateError(destinationChangedMessage());
    if (length > destination->maxBytes)
        throw FormatError(u"O limite por arquivo é de "_s + destination->sizeLimit() + u"."_s);
    if (!destination->accepts(name) || length <= 0)
        throw FormatError(u"Formato ou tamanho de arquivo incompatível."_s);

    // Deleted only after the clean-up has made sure nothing awaits it.
    auto* client = new HttpClient(_timeouts);
    ChunkReader reader(std::move(chunks));
    _clients.insert(client);
    cancellation->attach(client, &reader);

    // A named local, not a temporary inside the co_await: GCC 12 mishandles
    // the lifetime of aggregate temporaries across a suspension.
    const Upload upload{_isCurrent, destination, name,
                        length,     reader,      *cancellation,
                        progress,   *client,     _timeouts.replyHead};
    QCoro::Task<QString> sending =
        afterCleanup(transferOrCancelled(upload),
                     [this, client, &reader, cancellation](const std::exception_ptr& failure) {
                         return _release(client, reader, *cancellation, failure != nullptr);
                     });
    co_return co_await std::move(sending);
}

QCoro::Task<> UploadSender::_release(HttpClient* client, ChunkReader& reader,
                                     UploadCancellation& cancellation, bool failed)
{
    cancellation.detach(client, failed);
    _clients.erase(client);
    client->forceClose();
    co_await reader.cancelAndWait();
    client->deleteLater();
}

void UploadSender::abortAll()
{
    // A copy: a client's upload removes it from the set on its own later
    // events, and forceClose() never resumes anything synchronously.
    const auto clients = _clients;
    for (HttpClient* client : clients)
        client->forceClose();
}
