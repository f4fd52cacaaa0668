// What a dropped folder stands for, over real folders in a temporary tree:
// the order a person reads them in, what is left out, and the bound.
#include "folder_walk.h"
#include "natural_order.h"
#include "param_name.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One thing to make in the tree: a file (its parents made as needed), a
// folder, a symbolic link ("link NAME TARGET") or a named pipe ("fifo NAME").
struct WalkCase {
    const char* label;
    QStringList tree;
    // The folders dropped, relative to the tree's root, in the drop's order.
    QStringList dropped;
    // What is taken, as each file's line names it.
    QStringList taken;
};

void make(const QDir& root, const QString& item)
{
    const QStringList words = item.split(u' ');
    if (words.first() == u"link"_s) {
        QDir().mkpath(QFileInfo(root.filePath(words.at(1))).path());
        ASSERT_EQ(::symlink(words.at(2).toUtf8().constData(),
                            QFile::encodeName(root.filePath(words.at(1))).constData()),
                  0);
    } else if (words.first() == u"fifo"_s) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath(words.at(1))).constData(), 0600), 0);
    } else if (item.endsWith(u'/')) {
        ASSERT_TRUE(root.mkpath(item));
    } else {
        ASSERT_TRUE(root.mkpath(QFileInfo(item).path()));
        QFile file(root.filePath(item));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(item.toUtf8());
    }
}

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, TakesTheAcceptedFilesInReadingOrder)
{
    const WalkCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    for (const QString& item : c.tree)
        make(root, item);
    QList<QByteArray> folders;
    for (const QString& folder : c.dropped)
        folders.append(QFile::encodeName(root.filePath(folder)));
    const std::atomic_bool cancelled = false;
    const FolderWalk::Result result = FolderWalk::walk(
        folders, [](const QString& name) { return name.endsWith(u".mp3"_s); }, cancelled);
    QStringList taken;
    for (const FileToSend& file : result.files) {
        taken.append(file.lineName());
        // Each is opened by the path it was found at, and sent by its base name.
        EXPECT_TRUE(file.pathToOpen().endsWith(QByteArray("/").append(file.relativeName.toUtf8())))
            << file.relativeName.toStdString();
        EXPECT_TRUE(QFile::exists(QFile::decodeName(file.pathToOpen())))
            << file.relativeName.toStdString();
        EXPECT_EQ(file.baseName(), file.relativeName.section(u'/', -1));
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_FALSE(result.truncated);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Walk,
    ::testing::Values(
        WalkCase{"natural order, case and depth",
                 {u"Álbum/10 a.mp3"_s, u"Álbum/2 b.mp3"_s, u"Álbum/B.mp3"_s, u"Álbum/a.mp3"_s,
                  u"Álbum/01.mp3"_s, u"Álbum/CD2/01 Faixa.mp3"_s, u"Álbum/CD1/10.mp3"_s,
                  u"Álbum/CD1/9.mp3"_s, u"Álbum/CD1/01.mp3"_s, u"Álbum/cd10/01.mp3"_s},
                 {u"Álbum"_s},
                 {u"Álbum/01.mp3"_s, u"Álbum/2 b.mp3"_s, u"Álbum/10 a.mp3"_s, u"Álbum/a.mp3"_s,
                  u"Álbum/B.mp3"_s, u"Álbum/CD1/01.mp3"_s, u"Álbum/CD1/9.mp3"_s,
                  u"Álbum/CD1/10.mp3"_s, u"Álbum/CD2/01 Faixa.mp3"_s, u"Álbum/cd10/01.mp3"_s}},
        WalkCase{"dot names at any depth",
                 {u"A/.hidden.mp3"_s, u"A/.git/x.mp3"_s, u"A/sub/.x.mp3"_s, u"A/sub/y.mp3"_s,
                  u"A/z.mp3"_s},
                 {u"A"_s},
                 {u"A/sub/y.mp3"_s, u"A/z.mp3"_s}},
        WalkCase{"links to folders are not followed, a link to a file is taken",
                 {u"A/a.mp3"_s, u"link A/loop ."_s, u"link A/up.mp3 .."_s, u"B/b.mp3"_s,
                  u"link A/c.mp3 ../B/b.mp3"_s, u"link A/gone.mp3 nowhere.mp3"_s},
                 {u"A"_s},
                 {u"A/a.mp3"_s, u"A/c.mp3"_s}},
        WalkCase{"special files and refused formats are skipped",
                 {u"A/cover.jpg"_s, u"A/notes.txt"_s, u"fifo A/pipe.mp3"_s, u"A/song.MP3"_s,
                  u"A/song.mp3"_s, u"A/empty/"_s},
                 {u"A"_s},
                 {u"A/song.mp3"_s}},
        WalkCase{"several folders in the drop's order, equal names kept apart",
                 {u"Z/01.mp3"_s, u"A/01.mp3"_s, u"A/x/01.mp3"_s},
                 {u"Z"_s, u"A"_s, u"A/x"_s},
                 {u"Z/01.mp3"_s, u"A/01.mp3"_s, u"A/x/01.mp3"_s, u"x/01.mp3"_s}},
        WalkCase{"a folder that holds nothing taken", {u"A/cover.jpg"_s}, {u"A"_s}, {}}),
    ParamName());

// A name that is not UTF-8 is shown with U+FFFD and opened by its own bytes.
TEST(WalkNames, ANameThatIsNotUtf8KeepsItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.filePath(u"A"_s));
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray native = folder + "/caf\xe9.mp3";
    ASSERT_EQ(::close(::creat(native.constData(), 0600)), 0);
    const std::atomic_bool cancelled = false;
    const FolderWalk::Result result = FolderWalk::walk({folder}, {}, cancelled);
    ASSERT_EQ(result.files.size(), 1);
    EXPECT_EQ(result.files.first().lineName(), u"A/caf\uFFFD.mp3"_s);
    EXPECT_EQ(result.files.first().pathToOpen(), native);
}

// Past the bound the first files in reading order are taken, and the walk
// says that it left some out; a bound met exactly leaves nothing out.
TEST(WalkBound, TakesTheFirstTenThousandInOrder)
{
    struct BoundCase {
        int files;
        qsizetype taken;
        bool truncated;
    };
    for (const BoundCase c : {BoundCase{10000, 10000, false}, BoundCase{10001, 10000, true}}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QDir root(dir.path());
        // Two folders, so that the bound counts across the drop.
        ASSERT_TRUE(root.mkpath(u"A"_s) && root.mkpath(u"B"_s));
        for (int i = 0; i < c.files; ++i) {
            const QString name = (i < 6000 ? u"A/%1.mp3"_s : u"B/%1.mp3"_s).arg(i);
            ASSERT_EQ(::close(::creat(QFile::encodeName(root.filePath(name)).constData(), 0600)),
                      0);
        }
        const std::atomic_bool cancelled = false;
        const FolderWalk::Result result = FolderWalk::walk(
            {QFile::encodeName(root.filePath(u"A"_s)), QFile::encodeName(root.filePath(u"B"_s))},
            {}, cancelled);
        ASSERT_EQ(result.files.size(), c.taken) << c.files;
        EXPECT_EQ(result.truncated, c.truncated) << c.files;
        EXPECT_EQ(result.files.at(0).lineName(), u"A/0.mp3"_s);
        EXPECT_EQ(result.files.at(5999).lineName(), u"A/5999.mp3"_s);
        EXPECT_EQ(result.files.at(6000).lineName(), u"B/6000.mp3"_s);
        EXPECT_EQ(result.files.last().lineName(), u"B/9999.mp3"_s);
    }
}

TEST(WalkCancel, ACancelledWalkStopsAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"A/b"_s));
    ASSERT_EQ(::close(::creat(QFile::encodeName(dir.filePath(u"A/b/x.mp3"_s)).constData(), 0600)),
              0);
    const std::atomic_bool cancelled = true;
    EXPECT_TRUE(
        FolderWalk::walk({QFile::encodeName(dir.filePath(u"A"_s))}, {}, cancelled).files.isEmpty());
}

TEST(NaturalOrder, NumbersAsNumbersLettersWithoutCase)
{
    struct Pair {
        QString before;
        QString after;
    };
    for (const Pair& p :
         {Pair{u"2 b"_s, u"10 a"_s}, Pair{u"a"_s, u"B"_s}, Pair{u"01"_s, u"CD1"_s},
          Pair{u"CD1"_s, u"CD2"_s}, Pair{u"track9"_s, u"track10"_s}, Pair{u"x"_s, u"x1"_s},
          Pair{u"007"_s, u"8"_s}, Pair{u"99999999999999999999"_s, u"100000000000000000000"_s},
          Pair{u"01"_s, u"1"_s}, Pair{u"A"_s, u"a"_s}}) {
        EXPECT_TRUE(naturalLess(p.before, p.after)) << p.before.toStdString();
        EXPECT_FALSE(naturalLess(p.after, p.before)) << p.after.toStdString();
    }
    EXPECT_FALSE(naturalLess(u"a"_s, u"a"_s));
}

} // namespace
