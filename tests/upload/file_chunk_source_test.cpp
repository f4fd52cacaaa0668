#include "file_chunk_source.h"
#include "upload_support.h"

#include <QFileInfo>

namespace {

class FileChunkSourceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

class FileChunkSourceSizes : public FileChunkSourceTest,
                             public ::testing::WithParamInterface<qint64> {};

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

void awaitFinished(FileChunkSource& source)
{
    auto finished = start(source.finished());
    EXPECT_TRUE(settle(finished));
}

} // namespace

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
                                           2 * FileChunkSource::chunkBytes + 1));

TEST_F(FileChunkSourceTest, CancelBeforeAnyReadClosesAtOnceAndNeverReads)
{
    const QString path = writeFile(dir, u"a.bin"_qs, 100);
    auto source = FileChunkSource::open(path);
    EXPECT_EQ(openDescriptorsFor(path), 1);
    source->cancel();
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(openDescriptorsFor(path), 0);
    EXPECT_FALSE(readOne(*source));
}

TEST_F(FileChunkSourceTest, CancelWhileReadingEndsThatReadAsTheEnd)
{
    const QString path = writeFile(dir, u"a.bin"_qs, 3 * FileChunkSource::chunkBytes);
    auto source = FileChunkSource::open(path);
    auto read = start(source->read());
    source->cancel();
    ASSERT_TRUE(settle(read));
    EXPECT_FALSE(read->error);
    ASSERT_TRUE(read->value);
    EXPECT_FALSE(*read->value);
    awaitFinished(*source);
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(openDescriptorsFor(path), 0);
}

TEST_F(FileChunkSourceTest, ReadFailureIsIoErrorAndCloses)
{
    // Reading a process's memory at address 0 fails with EIO.
    auto source = FileChunkSource::open(u"/proc/self/mem"_qs);
    std::exception_ptr error;
    EXPECT_FALSE(readOne(*source, &error));
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), IoError);
    awaitFinished(*source);
    EXPECT_FALSE(source->isOpen());
}

TEST_F(FileChunkSourceTest, OpenAndLengthRefuseWhatIsNoReadableFile)
{
    const QString missing = dir.filePath(u"missing.mp3"_qs);
    EXPECT_THROW(FileChunkSource::open(missing), IoError);
    EXPECT_THROW(FileChunkSource::open(dir.path()), IoError);
    for (const QString& path : {missing, dir.path()}) {
        auto length = start(FileChunkSource::length(path));
        ASSERT_TRUE(settle(length));
        EXPECT_EQ(failureOf(*length).type, "IoError") << path.toStdString();
    }
    auto length = start(FileChunkSource::length(writeFile(dir, u"b.bin"_qs, 12345)));
    ASSERT_TRUE(settle(length));
    EXPECT_EQ(length->value, 12345);
}
