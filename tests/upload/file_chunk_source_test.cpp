/*
 * Drives a reader that hands out a file chunk by chunk, through its asynchronous read(),
 * finished() and cancel(), and checks what it yields and that it leaves no descriptor open. The
 * tests lean on one protocol: a read gives a chunk, then nothing once the file has ended, failed
 * or been cancelled, and it stays that way. Since one chunk is read ahead on a pool, a test that
 * changes the file under the reader waits on finished() first, so that no job is still running.
 */
#include "file_chunk_source.h"
#include "upload_support.h"

#include <QDateTime>
#include <QFileInfo>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

class FileChunkSourceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

class FileChunkSourceSizes : public FileChunkSourceTest,
                             public ::testing::WithParamInterface<qint64> {};

// Runs one read to its end and flattens the nested optional: the outer one says that the task
// returned, the inner one that there was a chunk. The end of the file and a failure both come back
// empty, so a caller that expects a failure passes `error` to tell them apart; without it a
// failure is recorded against the test.
std::optional<QByteArray> readOne(FileChunkSource& source, std::exception_ptr* error = nullptr)
{
    auto read = start(source.read());
    EXPECT_TRUE(settle(read));
    if (error)
        *error = read->error;
    else if (read->error)
        ADD_FAILURE() << failureOf(*read).message.toStdString();
    return read->value.value_or(std::nullopt);
}

// Waits until the source has no work under way. It serves in the middle of a file too, where the
// source stays usable and the wait is a barrier between the read ahead and what the test does
// next.
void awaitFinished(FileChunkSource& source)
{
    auto finished = start(source.finished());
    EXPECT_TRUE(settle(finished));
}

TEST_P(FileChunkSourceSizes, ReadsTheWholeFileInFullChunksThenCloses)
{
    const qint64 size = GetParam();
    const QString path = writeFile(dir, u"a.bin"_qs, size, "xyz0123");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray expected = file.readAll();
    file.close();

    auto source = FileChunkSource::open(path);
    QByteArray all;
    QList<qint64> sizes;
    while (auto chunk = readOne(*source)) {
        sizes.append(chunk->size());
        all += *chunk;
    }
    EXPECT_EQ(all, expected);
    for (qsizetype i = 0; i + 1 < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], FileChunkSource::chunkBytes);
    // Division rounded up: 0 bytes give 0 chunks, one full chunk gives 1, and 2 * chunkBytes + 1
    // gives 3, the last of a single byte.
    EXPECT_EQ(sizes.size(), (size + FileChunkSource::chunkBytes - 1) / FileChunkSource::chunkBytes);
    awaitFinished(*source);
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(openDescriptorsFor(path), 0);
    // Past the end it stays ended.
    EXPECT_FALSE(readOne(*source));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileChunkSourceSizes,
                         ::testing::Values(0, 1, FileChunkSource::chunkBytes - 1,
                                           FileChunkSource::chunkBytes,
                                           2 * FileChunkSource::chunkBytes + 1),
                         [](const ::testing::TestParamInfo<qint64>& info) {
                             return "bytes_" + std::to_string(info.param);
                         });

TEST_F(FileChunkSourceTest, NothingIsOpenedBeforeTheFirstReadAndCancelNeverReads)
{
    const QString path = writeFile(dir, u"a.bin"_qs, 100);
    auto source = FileChunkSource::open(path);
    // An opening begun by open() itself would get these 50 ms to show up as a descriptor.
    spinFor(50ms);
    EXPECT_EQ(openDescriptorsFor(path), 0);
    source->cancel();
    EXPECT_FALSE(readOne(*source));
    awaitFinished(*source);
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(openDescriptorsFor(path), 0);
}

// Block i of the file holds the byte 'a' + i throughout.
QString writeBlocks(const QTemporaryDir& dir, int blocks)
{
    const QString path = dir.filePath(u"blocks.bin"_qs);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (int i = 0; i < blocks; ++i)
        file.write(QByteArray(FileChunkSource::chunkBytes, char('a' + i)));
    return path;
}

// ReadWrite keeps the rest of the file and its size, where WriteOnly alone would truncate it; the
// source must then notice the change by something other than the length.
void overwriteBlock(const QString& path, int block, char with)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(block * FileChunkSource::chunkBytes));
    file.write(QByteArray(FileChunkSource::chunkBytes, with));
}

} // namespace

// Chunk N+1 is read as chunk N is handed out, and no further: a change made
// then spares the chunk already read ahead, whole and from before it, and
// fails the next read, which only a reader two ahead would have escaped.
TEST_F(FileChunkSourceTest, ReadsExactlyOneChunkAheadAndFailsOnceTheFileChanged)
{
    const QString path = writeBlocks(dir, 3);
    backdate(path);
    auto source = FileChunkSource::open(path);
    auto first = readOne(*source);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at(0), 'a');
    // No job left on the pool: the chunk read ahead has come in.
    awaitFinished(*source);
    overwriteBlock(path, 1, 'X');
    // Block 1 has been read already and must come out as it was; block 2 has not, so its 'Y' must
    // never be handed out.
    overwriteBlock(path, 2, 'Y');
    auto second = readOne(*source);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, QByteArray(FileChunkSource::chunkBytes, 'b'))
        << "read ahead, before the change";
    std::exception_ptr error;
    EXPECT_FALSE(readOne(*source, &error)) << "not read two ahead";
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const IoError& e) {
        EXPECT_EQ(e.message(), u"O arquivo foi modificado durante o envio."_s);
    }
    EXPECT_FALSE(readOne(*source)) << "stays ended";
    awaitFinished(*source);
    EXPECT_EQ(openDescriptorsFor(path), 0);
}

// Every way a path can stop being the file that was opened fails the read
// after it, with the reason; the end of the file is no escape.
TEST_F(FileChunkSourceTest, FileThatIsNoLongerTheOneOpenedFailsWithWhy)
{
    // `change` runs between the read ahead and the next read from the file, and `message` is the
    // reason that read must give.
    struct Case {
        const char* label;
        std::function<void(const QString&)> change;
        QString message;
    };
    // Small chunks make the cut at 1500 bytes fall inside the second one, bytes 1024 to 2047. That
    // chunk was read before the cut, so it still comes whole, and the read after it reports the
    // changed size.
    const qint64 chunk = 1024;
    const Case cases[] = {
        {"rewritten at the same size",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write(QByteArray(3 * 1024, 'Z'));
         },
         u"O arquivo foi modificado durante o envio."_s},
        {"grown",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more");
         },
         u"O tamanho do arquivo mudou durante o envio."_s},
        {"truncated", [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 1500)); },
         u"O tamanho do arquivo mudou durante o envio."_s},
        {"only its times touched",
         [](const QString& path) {
             // setFileTime() works on an open file; nothing is written, so the content is the same
             // and still the read has to fail.
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(
                 file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
         },
         u"O arquivo foi modificado durante o envio."_s},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(dir, u"c.bin"_qs, 3 * chunk);
        backdate(path);
        auto source = FileChunkSource::open(path, chunk);
        ASSERT_TRUE(readOne(*source)) << c.label;
        awaitFinished(*source);
        c.change(path);
        // The chunk read ahead before the change is whole and stands.
        ASSERT_TRUE(readOne(*source)) << c.label;
        std::exception_ptr error;
        EXPECT_FALSE(readOne(*source, &error)) << c.label;
        ASSERT_TRUE(error) << c.label;
        try {
            std::rethrow_exception(error);
        } catch (const IoError& e) {
            EXPECT_EQ(e.message(), c.message) << c.label;
        }
        awaitFinished(*source);
        EXPECT_EQ(openDescriptorsFor(path), 0) << c.label;
        QFile::remove(path);
    }
}

TEST_F(FileChunkSourceTest, CancelDropsTheChunkReadAheadAndCloses)
{
    const QString path = writeBlocks(dir, 3);
    auto source = FileChunkSource::open(path);
    ASSERT_TRUE(readOne(*source));
    // Lets the second chunk come in first, so that cancel() meets one lying ready and not one
    // still being read.
    awaitFinished(*source);
    source->cancel();
    EXPECT_FALSE(readOne(*source)) << "the chunk read ahead is not handed out";
    awaitFinished(*source);
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(openDescriptorsFor(path), 0);
}

// A request that overtakes the read ahead waits for it instead of starting
// a second read: the chunks come in the file's order.
TEST_F(FileChunkSourceTest, BackToBackReadsKeepTheFileOrder)
{
    const int blocks = 16;
    const QString path = writeBlocks(dir, blocks);
    auto source = FileChunkSource::open(path);
    QByteArray order;
    while (auto chunk = readOne(*source)) {
        ASSERT_EQ(chunk->size(), FileChunkSource::chunkBytes);
        // Every byte equals the first, so the chunk holds a single block and one letter can stand
        // for it: 16 blocks spell a to p.
        EXPECT_EQ(chunk->count(chunk->at(0)), chunk->size());
        order += chunk->at(0);
    }
    EXPECT_EQ(order, QByteArray("abcdefghijklmnop"));
    awaitFinished(*source);
    EXPECT_EQ(openDescriptorsFor(path), 0);
}

TEST_F(FileChunkSourceTest, CancelWhileReadingEndsThatReadAsTheEnd)
{
    const QString path = writeFile(dir, u"a.bin"_qs, 3 * FileChunkSource::chunkBytes);
    auto source = FileChunkSource::open(path);
    auto read = start(source->read());
    source->cancel();
    ASSERT_TRUE(settle(read));
    EXPECT_FALSE(read->error);
    // The outer optional is set because the task returned in the ordinary way; the inner one is
    // empty, which means the end and no error.
    ASSERT_TRUE(read->value);
    EXPECT_FALSE(*read->value);
    awaitFinished(*source);
    EXPECT_TRUE(closesSoon(path));
    EXPECT_FALSE(source->isOpen());
}

TEST_F(FileChunkSourceTest, ReadFailureIsIoErrorAndCloses)
{
    // Reading a process's memory at address 0 fails with EIO.
    auto source = FileChunkSource::open(u"/proc/self/mem"_qs);
    std::exception_ptr error;
    // The path opens, so it is the read itself that fails here, unlike a missing file, which fails
    // at the opening.
    EXPECT_FALSE(readOne(*source, &error));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), IoError);
    awaitFinished(*source);
    EXPECT_FALSE(source->isOpen());
}

TEST_F(FileChunkSourceTest, OpenAndLengthRefuseWhatIsNoReadableFile)
{
    const QString missing = dir.filePath(u"missing.mp3"_qs);
    // A missing path and a directory must be refused alike, by the first read and by length(),
    // which needs no source.
    for (const QString& path : {missing, dir.path()}) {
        // The opening happens on the pool, with the first read.
        auto source = FileChunkSource::open(path);
        std::exception_ptr error;
        EXPECT_FALSE(readOne(*source, &error));
        ASSERT_TRUE(error) << path.toStdString();
        EXPECT_THROW(std::rethrow_exception(error), IoError);
        awaitFinished(*source);
        EXPECT_FALSE(readOne(*source)) << "stays ended";
        auto length = start(FileChunkSource::length(path));
        ASSERT_TRUE(settle(length));
        EXPECT_EQ(failureOf(*length).type, "IoError") << path.toStdString();
    }
    auto length = start(FileChunkSource::length(writeFile(dir, u"b.bin"_qs, 12345)));
    ASSERT_TRUE(settle(length));
    EXPECT_EQ(length->value, 12345);
}
