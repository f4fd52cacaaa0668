/*
 * Backs upload tests with a message recorder, file and descriptor helpers, and the fixture that
 * wires a host to a scripted phone. SetUp() listens, connects the phone and has it name a target,
 * and send() then uploads to that destination while the progress callback fills a list.
 * expectProgressOfChunks() can check such a list against the chunk totals, and TearDown() closes
 * the host. Waiting is done by spinning the event loop.
 */
#include "upload_support.h"

#include "spin.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <unistd.h>

namespace {

// Global because a Qt message handler is a plain function pointer and carries no object. Two
// QtMessages must not overlap: the second would clear this list and save recordMessage as its own
// previous handler.
QStringList loggedMessages;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Debug output of our own categories is off unless asked for; anything
    // that does come is a message someone would read on stderr.
    loggedMessages.append(text);
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

QtMessages::QtMessages()
{
    loggedMessages.clear();
    previousHandler = qInstallMessageHandler(recordMessage);
}

QtMessages::~QtMessages()
{
    qInstallMessageHandler(previousHandler);
}

const QStringList& QtMessages::logged() const
{
    return loggedMessages;
}

int openDescriptorsFor(const QString& path)
{
    const QByteArray wanted = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System keeps links to sockets, pipes and deleted files in the listing.
    for (const QString& entry :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[PATH_MAX];
        const QByteArray link = QFile::encodeName(fds.filePath(entry));
        const ssize_t size = ::readlink(link.constData(), target, sizeof target);
        // readlink() adds no terminator, so the length is passed on. A descriptor closed since the
        // listing gives -1 and is skipped.
        if (size > 0 && QByteArray(target, size) == wanted)
            ++count;
    }
    return count;
}

bool closesSoon(const QString& path)
{
    return spinUntil([&] { return openDescriptorsFor(path) == 0; }, 5s);
}

QString writeFile(const QTemporaryDir& dir, const QString& name, qint64 size,
                  const QByteArray& pattern)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (pattern.isEmpty()) {
        EXPECT_TRUE(file.resize(size));
        return path;
    }
    QByteArray block;
    // Whole patterns only, so the sequence runs on unbroken across pieces: 100000 bytes are
    // written as 65536 and then 34464.
    while (block.size() < 64 * 1024)
        block += pattern;
    qint64 left = size;
    while (left > 0) {
        const qint64 piece = std::min<qint64>(left, block.size());
        file.write(block.constData(), piece);
        left -= piece;
    }
    return path;
}

void backdate(const QString& path)
{
    QFile file(path);
    // ReadWrite without Truncate keeps the contents.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
}

void UploadTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    host = TransferHost::create([] {}, timeouts);
    auto port = start(host->listen());
    ASSERT_TRUE(settle(port));
    ASSERT_TRUE(port->value);
    ASSERT_TRUE(phone.connectTo(*port->value));
    ASSERT_EQ(phone.readAtLeast(3), QByteArray("OK\n"));
    destination = target();
    ASSERT_TRUE(destination);
    cancellation = std::make_shared<UploadCancellation>();
}

void UploadTest::TearDown()
{
    // TearDown() also runs when SetUp() stopped early, possibly before the host existed.
    if (host) {
        auto closing = start(host->close());
        EXPECT_TRUE(settle(closing));
        // Lets deleteLater() and queued wake-ups of the clients run.
        spinFor(20ms);
    }
}

std::shared_ptr<const Destination> UploadTest::target(std::optional<quint16> port,
                                                      const QByteArray& extra)
{
    // Holding the old destination keeps its address from being reused, so a different pointer
    // proves a new one. The result is only returned; send() uses it once the test stores it in
    // `destination`.
    const auto before = host->destination();
    phone.sendLine(ScriptedPhone::targetLine(port.value_or(endpoint.port()), extra));
    EXPECT_TRUE(spinUntil([&] { return host->destination() && host->destination() != before; }));
    return host->destination();
}

std::shared_ptr<Finished<QString>> UploadTest::send(const QString& name, qint64 length,
                                                    std::shared_ptr<ChunkSource> source)
{
    return start(host->send(destination, name, length, std::move(source), cancellation,
                            [this](qint64 total) { progress.append(total); }));
}

void UploadTest::expectCleanedUp()
{
    EXPECT_EQ(cancellation->client(), nullptr);
    EXPECT_EQ(cancellation->chunks(), nullptr);
    EXPECT_TRUE(endpoint.allClosed()) << "an upload's connection is still open";
}

void expectProgressOfChunks(const QList<qint64>& progress, const QList<qint64>& chunkEnds)
{
    ASSERT_FALSE(chunkEnds.isEmpty());
    EXPECT_GE(progress.size(), chunkEnds.size()) << "a report after each chunk";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "never falling";
    for (qsizetype i = 0; i < progress.size(); ++i) {
        // With chunk ends 4, 8, 10, report 0 may reach 4, report 1 may reach 8, and later ones 10.
        EXPECT_LE(progress[i], chunkEnds[std::min(i, chunkEnds.size() - 1)])
            << "report " << i << " passes what had been written";
    }
    // value() gives 0 for an empty list, where last() would assert.
    EXPECT_EQ(progress.value(progress.size() - 1), chunkEnds.last());
}
