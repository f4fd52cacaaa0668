// Closing the window while a batch runs asks first; both answers, over a
// scripted phone whose reply is held so that the batch stays running.
#include "app_main.h"
#include "leave_guard.h"
#include "ready_drop.h"
#include "screen_end.h"
#include "screen_harness.h"
#include "scripted_http_endpoint.h"
#include "scripted_phone.h"
#include "send_page.h"
#include "send_page_state.h"
#include "spin.h"
#include "transfer_host.h"
#include "zelvora_pro_envio.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test starts from a connected phone that has named a destination, with no batch running. The
// application's own start-up builds the widgets here, so the close event takes the same path as in
// the running program.
class LeaveGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The factory is handed the control port, and this is how the test learns it: the lambda
        // stores it for the phone to connect to. It has to be in place before appMain takes the
        // services.
        services.broadcaster = [this](const QString&, const QString&, quint16 port) {
            controlPort = port;
            return std::make_unique<InstantBroadcaster>();
        };
        // The window deletes itself on close, so it must live on the heap. After a close that
        // succeeds this raw pointer dangles; only guarded may then be asked about the window.
        window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        new QVBoxLayout(window);
        appMain(window, services);
        window->show();
        guarded = window;
        root = window->findChild<ZelvoraProEnvio*>();
        ASSERT_NE(root, nullptr);
        state = root->home()->state();
        // Connecting earlier could use a controlPort that is still 0.
        ASSERT_TRUE(spinUntil([&] { return state->announcement().announced; }));
        ASSERT_TRUE(phone.connectTo(controlPort));
        ASSERT_EQ(phone.readAtLeast(3), "OK\n");
        phone.sendLine(ScriptedPhone::targetLine(endpoint.port(), "{}"));
        ASSERT_TRUE(spinUntil([&] { return state->host()->destination() != nullptr; }));
    }

    void TearDown() override
    {
        // A test that closed the window leaves guarded null, and deleting null does nothing.
        // Otherwise the window goes here, before the wait for its state to end.
        delete guarded.data();
        endScreen(state);
    }

    void startHeldBatch()
    {
        // The third field holds the reply back until release() is called. The script has to be set
        // before the drop, which sends the request.
        endpoint.script(0, {200, "ok", true});
        const QString path = folder.filePath(u"a.mp3"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
        file.close();
        state->dropped(readyDrop({DroppedItem{path, false, std::nullopt}}));
        // One held reply means the request has arrived and the batch can't finish by itself.
        ASSERT_TRUE(spinUntil([&] { return endpoint.held() == 1; }));
    }

    // Null when no question is open. It searches the window's children, so it must not be called
    // once the window is deleted.
    QMessageBox* question() const { return window->findChild<QMessageBox*>(); }

    // Needs an open question. Gives null when no button has exactly this label.
    QPushButton* button(const QString& label) const
    {
        for (QAbstractButton* candidate : question()->buttons())
            if (candidate->text() == label)
                return qobject_cast<QPushButton*>(candidate);
        return nullptr;
    }

    QTemporaryDir folder;
    ScriptedHttpEndpoint endpoint;
    ScriptedPhone phone;
    quint16 controlPort = 0;
    PlatformServices services;
    QWidget* window = nullptr;
    QPointer<QWidget> guarded;
    ZelvoraProEnvio* root = nullptr;
    // Shared ownership keeps the state readable after the window is gone.
    std::shared_ptr<SendPageState> state;
};

TEST_F(LeaveGuardTest, WithNoBatchTheWindowClosesAtOnce)
{
    EXPECT_TRUE(window->close());
    // Deletion on close is deferred to the event loop, hence the wait after close() has returned.
    EXPECT_TRUE(spinUntil([&] { return guarded.isNull(); }));
    EXPECT_FALSE(state->alive());
}

TEST_F(LeaveGuardTest, ContinuingIsTheDefaultAndKeepsTheBatch)
{
    startHeldBatch();
    EXPECT_FALSE(window->close());
    // The null check comes first because the box may not exist yet on the first turns.
    ASSERT_TRUE(spinUntil([&] { return question() && question()->isVisible(); }));
    EXPECT_EQ(question()->text(), u"Um envio está em andamento."_s);
    QPushButton* stay = button(u"Continuar enviando"_s);
    ASSERT_NE(stay, nullptr);
    ASSERT_NE(button(u"Sair e cancelar"_s), nullptr);
    EXPECT_EQ(question()->defaultButton(), stay);
    EXPECT_EQ(question()->escapeButton(), stay);
    // Escape picks "Continuar enviando".
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(question(), &escape);
    ASSERT_TRUE(spinUntil([&] { return question() == nullptr; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(state->batch().running);
    endpoint.release();
    ASSERT_TRUE(spinUntil([&] { return !state->batch().running; }));
    EXPECT_EQ(state->batch().log, QStringList{u"a.mp3 · ok"_s});
}

// The batch ends while the question shows: there is nothing left to ask.
TEST_F(LeaveGuardTest, TheQuestionClosesWhenItsBatchEnds)
{
    startHeldBatch();
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(spinUntil([&] { return question() && question()->isVisible(); }));
    endpoint.release();
    ASSERT_TRUE(spinUntil([&] { return !state->batch().running; }));
    EXPECT_TRUE(spinUntil([&] { return question() == nullptr; }, std::chrono::seconds(2)))
        << "the question stayed over a finished batch";
    // A question that closes by itself must not count as the answer to leave.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state->batch().log, QStringList{u"a.mp3 · ok"_s});
    // The window then closes at once, as with no batch.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(spinUntil([&] { return guarded.isNull(); }));
}

TEST_F(LeaveGuardTest, LeavingCancelsTheBatchAndClosesTheWindow)
{
    startHeldBatch();
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(spinUntil([&] { return question() && question()->isVisible(); }));
    button(u"Sair e cancelar"_s)->click();
    ASSERT_TRUE(spinUntil([&] { return guarded.isNull(); }));
    EXPECT_FALSE(state->alive());
    EXPECT_TRUE(state->batch().cancelAsked);
    // Leaving has to end both the phone's open connection and the listening port.
    EXPECT_TRUE(phone.waitForClose());
    EXPECT_TRUE(ScriptedPhone::portRefuses(controlPort));
}

} // namespace
