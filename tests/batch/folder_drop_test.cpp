// A dropped folder stands for the files inside it that the destination
// takes: they go to the scripted phone in reading order, each under its own
// name, and their lines name them by their path from the folder's parent.
// The drop is taken to the destination of its moment, and its look-up and
// walk can be given up.
#include "batch_over_phone.h"
#include "ready_drop.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

class FolderDrop : public BatchOverPhone {
protected:
    // Makes `relative` under the test's folder with its own path as content.
    QString put(const QString& relative)
    {
        const QString path = folder.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(relative.toUtf8());
        return path;
    }

    DroppedItem folderItem(const QString& relative) const
    {
        return DroppedItem{folder.filePath(relative), true, std::nullopt};
    }
    static DroppedItem fileItem(const QString& path)
    {
        return DroppedItem{path, false, std::nullopt};
    }

    QStringList namesSent() const
    {
        QStringList names;
        for (int i = 0; i < endpoint.requests(); ++i)
            names.append(QString::fromUtf8(
                QByteArray::fromPercentEncoding(endpoint.request(i).header("x-file-name"))));
        return names;
    }
};

TEST_F(FolderDrop, SendsTheFilesItHoldsInOrderNamedByTheirPath)
{
    const QString before = put(u"loose/first.mp3"_s);
    put(u"Álbum/CD2/01 Faixa.mp3"_s);
    put(u"Álbum/CD1/01 Faixa.mp3"_s);
    put(u"Álbum/CD1/10 Fim.mp3"_s);
    put(u"Álbum/CD1/2 Meio.mp3"_s);
    put(u"Álbum/cover.jpg"_s);
    put(u"Álbum/.oculto.mp3"_s);
    const QString after = put(u"loose/last.mp3"_s);
    drop({fileItem(before), folderItem(u"Álbum"_s), fileItem(after)});
    EXPECT_TRUE(batch().running);
    EXPECT_EQ(batch().totalFiles, 6);
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log,
              (QStringList{u"first.mp3 · ok"_s, u"Álbum/CD1/01 Faixa.mp3 · ok"_s,
                           u"Álbum/CD1/2 Meio.mp3 · ok"_s, u"Álbum/CD1/10 Fim.mp3 · ok"_s,
                           u"Álbum/CD2/01 Faixa.mp3 · ok"_s, u"last.mp3 · ok"_s}));
    // The phone's protocol has no folders: it is told the base name.
    EXPECT_EQ(namesSent(), (QStringList{u"first.mp3"_s, u"01 Faixa.mp3"_s, u"2 Meio.mp3"_s,
                                        u"10 Fim.mp3"_s, u"01 Faixa.mp3"_s, u"last.mp3"_s}));
    ASSERT_EQ(endpoint.requests(), 6);
    EXPECT_EQ(endpoint.request(1).body, "Álbum/CD1/01 Faixa.mp3"_ba);
    EXPECT_EQ(endpoint.request(4).body, "Álbum/CD2/01 Faixa.mp3"_ba);
}

// Loose files keep their rule, a line for each one refused; inside folders
// what the destination does not take is passed over without one.
TEST_F(FolderDrop, OnlyLooseFilesGetTheirRefusal)
{
    const QString notes = put(u"notes.txt"_s);
    put(u"A/cover.jpg"_s);
    put(u"A/song.mp3"_s);
    drop({fileItem(notes), folderItem(u"A"_s)});
    ASSERT_TRUE(batchEnds());
    ASSERT_EQ(batch().log.size(), 2);
    EXPECT_TRUE(batch().log.at(0).startsWith(u"notes.txt · "_s)) << batch().log.at(0).toStdString();
    EXPECT_EQ(batch().log.at(1), u"A/song.mp3 · ok"_s);
    EXPECT_EQ(namesSent(), QStringList{u"song.mp3"_s});
}

TEST_F(FolderDrop, FoldersWithNothingTakenAddALineAndStartNothing)
{
    put(u"A/cover.jpg"_s);
    put(u"B/.hidden.mp3"_s);
    drop({folderItem(u"A"_s), folderItem(u"B"_s)});
    EXPECT_FALSE(batch().running);
    EXPECT_EQ(batch().log, QStringList{u"Solte arquivos no formato aceito pelo destino."_s});
    EXPECT_EQ(endpoint.requests(), 0);
}

// Past the bound the batch takes the first 10,000 files in reading order and
// says so before its first file's line.
TEST_F(FolderDrop, TakesTheFirstTenThousandAndSaysSo)
{
    ASSERT_TRUE(QDir().mkpath(folder.filePath(u"Many"_s)));
    for (int i = 1; i < 10001; ++i)
        ::close(
            ::creat(QFile::encodeName(folder.filePath(u"Many/%1.mp3"_s.arg(i))).constData(), 0600));
    // The first has a byte, so that its reply can be held.
    put(u"Many/0.mp3"_s);
    endpoint.script(0, {200, "ok", true});
    drop({folderItem(u"Many"_s)});
    ASSERT_TRUE(batch().running);
    EXPECT_EQ(batch().totalFiles, 10000);
    EXPECT_EQ(screen->state->viewModel().progressText.left(8), u"1/10000 "_s);
    ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1; }));
    screen->state->cancelPressed();
    endpoint.release();
    ASSERT_TRUE(batchEnds());
    // The cancel came with the first file whole: it finishes, no other goes.
    EXPECT_EQ(batch().log,
              (QStringList{u"Só os primeiros 10.000 arquivos das pastas foram incluídos."_s,
                           u"Many/0.mp3 · ok"_s, u"Arquivos restantes cancelados."_s}));
}

// A MultiTrack library takes one ZIP at a time: a folder that holds just one
// goes, with anything else dropped beside it nothing goes.
TEST_F(FolderDrop, AMultiTrackLibraryTakesAFolderOfOneZip)
{
    ASSERT_TRUE(screen->sendTarget(endpoint.port(), R"({"extensions": ".zip"})"));
    put(u"Sessão/stems.zip"_s);
    put(u"Sessão/notas.txt"_s);
    const QString other = put(u"other.zip"_s);
    drop({folderItem(u"Sessão"_s), fileItem(other)});
    EXPECT_FALSE(batch().running);
    EXPECT_EQ(batch().log, QStringList{u"Envie um ZIP de MultiTrack por vez."_s});
    drop({folderItem(u"Sessão"_s)});
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"Sessão/stems.zip · ok"_s});
}

// "Enviar de novo" sends the folder's files that did not arrive, still
// named by their path.
TEST_F(FolderDrop, RetrySendsTheFolderFilesNotSent)
{
    put(u"A/1.mp3"_s);
    put(u"A/2.mp3"_s);
    endpoint.script(1, {507, "Sem espaço"});
    drop({folderItem(u"A"_s)});
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().notSent, QStringList{u"A/2.mp3"_s});
    screen->state->retryPressed();
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"A/2.mp3 · ok"_s});
    EXPECT_EQ(namesSent().last(), u"2.mp3"_s);
}

// The items of a drop whose look-up is still on the pool.
class PendingDrop : public FolderDrop {
protected:
    void SetUp() override
    {
        dropLookUpLimitMs = 400;
        FolderDrop::SetUp();
        lookUp.start();
    }
    void TearDown() override
    {
        lookUp.finish();
        FolderDrop::TearDown();
    }
    void answer(const QList<DroppedItem>& items)
    {
        lookUp.addResult(items);
        lookUp.finish();
    }
    QPromise<QList<DroppedItem>> lookUp;
};

// The drop goes to the destination current when it was made: a library
// opened meanwhile does not get it.
TEST_F(PendingDrop, ALibraryOpenedMeanwhileDoesNotGetTheDrop)
{
    const QString song = put(u"a.mp3"_s);
    screen->state->dropped(lookUp.future());
    EXPECT_FALSE(screen->state->viewModel().dropEnabled);
    ASSERT_TRUE(screen->sendTarget(endpoint.port(), R"({"name": "Outra"})"));
    answer({fileItem(song)});
    ASSERT_TRUE(spinUntil([&] { return !batch().log.isEmpty(); }));
    spinFor(50ms);
    EXPECT_FALSE(batch().running);
    EXPECT_EQ(batch().log, QStringList{u"O destino mudou. Selecione os arquivos novamente."_s});
    EXPECT_EQ(endpoint.requests(), 0);
    EXPECT_TRUE(screen->state->viewModel().dropEnabled);
}

// A look-up that does not end in time is given up; its late answer starts
// nothing.
TEST_F(PendingDrop, ALookUpThatNeverEndsIsGivenUp)
{
    const QString song = put(u"a.mp3"_s);
    screen->state->dropped(lookUp.future());
    ASSERT_TRUE(spinUntil([&] { return !batch().log.isEmpty(); }, 3s));
    EXPECT_EQ(batch().log, QStringList{u"Não foi possível ler os arquivos soltos."_s});
    EXPECT_TRUE(screen->state->viewModel().dropEnabled);
    answer({fileItem(song)});
    spinFor(100ms);
    EXPECT_FALSE(batch().running);
    EXPECT_EQ(endpoint.requests(), 0);
}

// "Cancelar" while a drop is gathered gives it up: no batch, no line.
TEST_F(PendingDrop, CancelGivesTheDropUp)
{
    put(u"A/a.mp3"_s);
    screen->state->dropped(lookUp.future());
    screen->state->cancelPressed();
    EXPECT_TRUE(screen->state->viewModel().dropEnabled);
    answer({folderItem(u"A"_s)});
    spinFor(600ms);
    EXPECT_FALSE(batch().running);
    EXPECT_TRUE(batch().log.isEmpty());
    EXPECT_EQ(endpoint.requests(), 0);
}

} // namespace
