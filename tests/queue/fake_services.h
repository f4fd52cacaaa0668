#pragma once

#include "failures.h"
#include "platform_services.h"

#include <chrono>
#include <qcoro/qcorotimer.h>

// A file-open panel that a test answers: it records how it was asked and
// holds its answer until the test releases it.
class FakePanel : public FileOpenPanel {
public:
    QStringList answer;
    bool hold = false;
    bool fail = false;
    int singles = 0;
    int multiples = 0;
    std::optional<FileFilter> filter;

    QCoro::Task<std::optional<QString>> pickOne(const FileFilter& asked) override
    {
        ++singles;
        const QStringList paths = co_await respond(asked);
        if (paths.isEmpty())
            co_return std::nullopt;
        co_return paths.first();
    }

    QCoro::Task<QStringList> pickMany(const FileFilter& asked) override
    {
        ++multiples;
        co_return co_await respond(asked);
    }

private:
    QCoro::Task<QStringList> respond(FileFilter asked)
    {
        filter = asked;
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (fail)
            throw IoError(QStringLiteral("The panel could not be shown."));
        co_return answer;
    }
};

// Bookmark access that answers as told and counts starts and stops.
class FakeBookmarks : public BookmarkAccess {
public:
    bool grant = true;
    bool fail = false;
    int starts = 0;
    int stops = 0;

    QCoro::Task<bool> startAccess(const QByteArray&) override
    {
        ++starts;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (fail)
            throw IoError(QStringLiteral("Access failed."));
        co_return grant;
    }

    QCoro::Task<> stopAccess(const QByteArray&) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        ++stops;
    }
};
