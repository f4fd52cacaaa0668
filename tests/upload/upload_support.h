#pragma once

#include "chunk_source.h"
#include "destination.h"
#include "failures.h"
#include "scripted_http_endpoint.h"
#include "scripted_phone.h"
#include "transfer_host.h"
#include "upload_cancellation.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <typeinfo>
#include <variant>

using namespace std::chrono_literals;

// The outcome of a task that the test lets run on the event loop.
// A void task's value is a monostate.
template <typename T> struct Finished {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> captureInto(QCoro::Task<T> task, std::shared_ptr<Finished<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value.emplace();
        } else {
            out->value = co_await std::move(task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Starts `task`; its outcome lands in the returned record. The task keeps
// running if the record is dropped.
template <typename T> std::shared_ptr<Finished<T>> start(QCoro::Task<T>&& task)
{
    auto out = std::make_shared<Finished<T>>();
    captureInto(std::move(task), out);
    return out;
}

// Spins the loop until the task is done, at most `timeout`.
template <typename T>
bool settle(const std::shared_ptr<Finished<T>>& finished, std::chrono::milliseconds timeout = 10s)
{
    return spinUntil([&] { return finished->done; }, timeout);
}

// The failure's type and message, for readable expectations.
struct Failure {
    std::string type;
    QString message;
};

template <typename T> Failure failureOf(const Finished<T>& finished)
{
    if (!finished.error)
        return {"none", {}};
    try {
        std::rethrow_exception(finished.error);
    } catch (const UploadCancelled&) {
        return {"UploadCancelled", {}};
    } catch (const UploadConnectionFailed&) {
        return {"UploadConnectionFailed", {}};
    } catch (const StateError& e) {
        return {"StateError", e.message()};
    } catch (const FormatError& e) {
        return {"FormatError", e.message()};
    } catch (const HttpError& e) {
        return {"HttpError", e.message()};
    } catch (const SocketError& e) {
        return {"SocketError", e.message()};
    } catch (const TimeoutError& e) {
        return {"TimeoutError", e.message()};
    } catch (const IoError& e) {
        return {"IoError", e.message()};
    } catch (const std::exception& e) {
        return {typeid(e).name(), QString::fromUtf8(e.what())};
    }
}

// Every Qt message (warnings included) logged while it lives; nothing of
// the link may reach stderr in normal operation.
class QtMessages {
public:
    QtMessages();
    ~QtMessages();
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;
    const QStringList& logged() const;
};

// Descriptors of this process open on `path` (Linux /proc).
int openDescriptorsFor(const QString& path);

// Whether every descriptor on `path` closes within a few seconds: a read
// still in flight when its source was cancelled closes the file when it
// returns, and nobody waits for that.
bool closesSoon(const QString& path);

// A file of `size` bytes in a temporary folder: `pattern` repeated, or a
// sparse file (a hole) when `pattern` is empty.
QString writeFile(const QTemporaryDir& dir, const QString& name, qint64 size,
                  const QByteArray& pattern = "0123456789abcdef");

// Sets the file's modification time an hour back, so that a change made in
// the same tick of the system's file clock still shows in its times.
void backdate(const QString& path);

// The progress of an upload whose chunks bring the running total to
// `chunkEnds`, one entry per chunk: the count is what the phone has
// received, so it may stay behind the chunks written, and be sampled between
// them. At least one report per chunk, never falling, the i-th never above
// the total of the (i+1)-th chunk (every chunk before it has been reported),
// and the last the whole body.
void expectProgressOfChunks(const QList<qint64>& progress, const QList<qint64>& chunkEnds);

// A host with a phone whose target points at a scripted endpoint.
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the phone name `port` (default: the endpoint's) with the extra
    // target fields, and waits until the host holds that new destination.
    std::shared_ptr<const Destination> target(std::optional<quint16> port = std::nullopt,
                                              const QByteArray& extra = "{}");

    // send() with the current destination and a fresh cancellation handle.
    std::shared_ptr<Finished<QString>> send(const QString& name, qint64 length,
                                            std::shared_ptr<ChunkSource> source);

    // After any outcome: the handle is detached and every upload's
    // connection has closed.
    void expectCleanedUp();

    TransferTimeouts timeouts{8s, 1s, 2s};
    std::shared_ptr<TransferHost> host;
    ScriptedPhone phone;
    ScriptedHttpEndpoint endpoint;
    std::shared_ptr<const Destination> destination;
    std::shared_ptr<UploadCancellation> cancellation;
    QList<qint64> progress;
    QTemporaryDir dir;
};
