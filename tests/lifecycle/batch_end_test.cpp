// How a batch begins and ends for the computer's sleep and for the notice
// that tells the user: one hold on sleep from the batch's start to its end,
// let go on every way out; one summary per batch that the screen lived to
// finish. A scripted phone over loopback takes the uploads.
#include "batch_over_phone.h"
#include "fake_services.h"
#include "file_chunk_source.h"
#include "param_name.h"
#include "scripted_chunk_source.h"
#include "scripted_http_endpoint.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

class BatchEnd : public BatchOverPhone {
protected:
    void SetUp() override
    {
        services.sleepInhibitor = inhibitor;
        services.batchNotice = notice;
        // The first file can stop for good after 4 of its 10 bytes, so that
        // a cancel finds it below 100 %.
        opener = [this](const QString& path) -> std::shared_ptr<ChunkSource> {
            if (stallFirst && path.endsWith(u"a.mp3"_s)) {
                auto source = ScriptedChunkSource::slicesOf(path, 1);
                source->holdAt(4);
                return source;
            }
            return FileChunkSource::open(path);
        };
        BatchOverPhone::SetUp();
    }

    void dropFiles(const QStringList& names) { drop(filesNamed(names, 10)); }

    std::shared_ptr<FakeInhibitor> inhibitor = std::make_shared<FakeInhibitor>();
    std::shared_ptr<FakeNotice> notice = std::make_shared<FakeNotice>();
    bool stallFirst = false;
};

struct EndCase {
    const char* label;
    // The first reply waits for release(); a.mp3 stalls below 100 %.
    bool holdFirstReply;
    bool stallFirst;
    int secondStatus;
    // What ends the batch, once the first file is under way.
    std::function<void(BatchEnd&, ScreenHarness&, ScriptedHttpEndpoint&)> end;
    // The summary the notice is told; none when the screen is gone.
    std::optional<BatchSummary> told;
};

class EveryEnd : public BatchEnd, public ::testing::WithParamInterface<EndCase> {
public:
    void cancel() { screen->state->cancelPressed(); }
    // "Parar de aguardar", once the reply has been awaited for 30 s.
    void stopWaiting()
    {
        ASSERT_TRUE(spinUntil([&] { return batch().percent == 100; }));
        nowMs += 30'000;
        ASSERT_EQ(screen->state->viewModel().cancelLabel, u"Parar de aguardar"_s);
        cancel();
    }
};

const QString library = u"Músicas"_s;

TEST_P(EveryEnd, LetsSleepGoAndTellsTheSummary)
{
    const EndCase& c = GetParam();
    stallFirst = c.stallFirst;
    if (c.holdFirstReply)
        endpoint.script(0, {200, "ok", true});
    endpoint.script(1, {c.secondStatus, "Biblioteca cheia.", false});
    dropFiles({u"a.mp3"_s, u"b.mp3"_s});
    // Held from the batch's start, before any wait.
    EXPECT_TRUE(inhibitor->holding());
    EXPECT_EQ(inhibitor->holds, 1);
    EXPECT_EQ(inhibitor->reason, u"Enviando arquivos para o Android"_s);
    if (c.stallFirst)
        ASSERT_TRUE(spinUntil([&] { return batch().percent == 40; }));
    else
        ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1; }));
    EXPECT_TRUE(inhibitor->holding()) << "let go while a file was under way";

    c.end(*this, *screen, endpoint);
    if (c.told) {
        ASSERT_TRUE(batchEnds());
    } else {
        // The screen is gone: let go at once, not when the upload unwinds.
        EXPECT_FALSE(inhibitor->holding());
        ASSERT_TRUE(screen->phone.waitForClose());
        EXPECT_TRUE(ScriptedPhone::portRefuses(screen->controlPort));
    }
    EXPECT_EQ(inhibitor->holds, 1);
    EXPECT_EQ(inhibitor->releases, 1);

    if (!c.told) {
        EXPECT_TRUE(notice->told.isEmpty());
        return;
    }
    ASSERT_EQ(notice->told.size(), 1);
    const BatchSummary& got = notice->told.first();
    EXPECT_EQ(got.library, c.told->library);
    EXPECT_EQ(got.sent, c.told->sent);
    EXPECT_EQ(got.failed, c.told->failed);
    EXPECT_EQ(got.notSent, c.told->notSent);
    EXPECT_EQ(got.cancelledByUser, c.told->cancelledByUser);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, EveryEnd,
    ::testing::Values(EndCase{"success", true, false, 200,
                              [](BatchEnd&, ScreenHarness&, ScriptedHttpEndpoint& endpoint) {
                                  endpoint.release();
                              },
                              BatchSummary{library, 2, 0, 0, false}},
                      EndCase{"failure", true, false, 500,
                              [](BatchEnd&, ScreenHarness&, ScriptedHttpEndpoint& endpoint) {
                                  endpoint.release();
                              },
                              BatchSummary{library, 1, 1, 0, false}},
                      EndCase{"cancel", false, true, 200,
                              [](BatchEnd& test, ScreenHarness&, ScriptedHttpEndpoint&) {
                                  static_cast<EveryEnd&>(test).cancel();
                              },
                              BatchSummary{library, 0, 0, 2, true}},
                      EndCase{"changed_destination", true, false, 200,
                              [](BatchEnd&, ScreenHarness& screen, ScriptedHttpEndpoint& endpoint) {
                                  ASSERT_TRUE(
                                      screen.sendTarget(endpoint.port(), R"({"name": "Outra"})"));
                                  endpoint.release();
                              },
                              BatchSummary{library, 1, 0, 1, false}},
                      // The file may well have arrived: not a cancel.
                      EndCase{"stop_waiting", true, false, 200,
                              [](BatchEnd& test, ScreenHarness&, ScriptedHttpEndpoint&) {
                                  static_cast<EveryEnd&>(test).stopWaiting();
                              },
                              BatchSummary{library, 0, 1, 1, false}},
                      EndCase{"disposal", true, false, 200,
                              [](BatchEnd&, ScreenHarness& screen, ScriptedHttpEndpoint&) {
                                  screen.state->dispose();
                              },
                              std::nullopt}),
    ParamName());

TEST_F(BatchEnd, AFailingInhibitorNeitherStopsNorFailsTheBatch)
{
    inhibitor->fail = true;
    dropFiles({u"a.mp3"_s});
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(batch().log, QStringList{u"a.mp3 · ok"_s});
    ASSERT_EQ(notice->told.size(), 1);
    EXPECT_EQ(notice->told.first().sent, 1);
}

// A drop that starts no batch neither holds sleep nor tells anyone.
TEST_F(BatchEnd, NoBatchNoHoldNoNotice)
{
    ASSERT_TRUE(screen->sendTarget(endpoint.port(), R"({"extensions": ".zip"})"));
    dropFiles({u"a.zip"_s, u"b.zip"_s});
    spinFor(50ms);
    EXPECT_EQ(inhibitor->holds, 0);
    EXPECT_TRUE(notice->told.isEmpty());
}

// Each batch takes a hold of its own and lets it go.
TEST_F(BatchEnd, EachBatchHoldsOnce)
{
    dropFiles({u"a.mp3"_s});
    ASSERT_TRUE(batchEnds());
    dropFiles({u"b.mp3"_s});
    ASSERT_TRUE(batchEnds());
    EXPECT_EQ(inhibitor->holds, 2);
    EXPECT_EQ(inhibitor->releases, 2);
    EXPECT_EQ(notice->told.size(), 2);
}

} // namespace
