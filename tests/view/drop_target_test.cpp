// The Qt drop target on a zone: what it takes, what it reports, and its
// wiring into the screen through the view it is given to.
#include "file_drop_target.h"
#include "files_mime_data.h"
#include "screen_harness.h"
#include "send_page.h"
#include "send_page_view.h"
#include "view_parts.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Reports {
    int entered = 0;
    int exited = 0;
    QList<DroppedItems> drops;
};

DropHandlers recordInto(Reports& reports)
{
    return {[&reports] { ++reports.entered; }, [&reports] { ++reports.exited; },
            [&reports](DroppedItems items) { reports.drops.append(items); }};
}

bool enter(QWidget& zone, const QMimeData* data)
{
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that a true result means a handler accepted the event, whatever state it
    // was built in.
    event.ignore();
    QCoreApplication::sendEvent(&zone, &event);
    return event.isAccepted();
}

bool drop(QWidget& zone, const QMimeData* data)
{
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QCoreApplication::sendEvent(&zone, &event);
    return event.isAccepted();
}

void leave(QWidget& zone)
{
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(&zone, &event);
}

class DropTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its files.
        ASSERT_TRUE(folder.isValid());
        file = folder.filePath(u"song.mp3"_s);
        // Closed when SetUp returns, which flushes the three bytes before the test body starts.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("abc");
        subfolder = folder.filePath(u"album"_s);
        ASSERT_TRUE(QDir().mkpath(subfolder));
    }

    QTemporaryDir folder;
    QString file;
    QString subfolder;
    // Targets are locals of the test bodies, so they are destroyed before this zone and the
    // reports they write to.
    QWidget zone;
    Reports reports;
};

TEST_F(DropTargetTest, EnabledTakesFilesAndFoldersInOrder)
{
    FileDropTarget target(&zone, recordInto(reports));
    target.setEnabled(true);
    EXPECT_TRUE(zone.acceptDrops());
    auto data = filesData({file, subfolder});
    EXPECT_TRUE(enter(zone, data.get()));
    EXPECT_EQ(reports.entered, 1);
    EXPECT_TRUE(drop(zone, data.get()));
    // The drag is over at once and the drop reported; the items come once
    // the pool has looked.
    EXPECT_EQ(reports.exited, 1);
    ASSERT_EQ(reports.drops.size(), 1);
    ASSERT_TRUE(spinUntil([&] { return reports.drops.first().isFinished(); }));
    spinFor(std::chrono::milliseconds(50));
    ASSERT_EQ(reports.drops.size(), 1);
    const QList<DroppedItem> items = reports.drops.first().result();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].path, file);
    EXPECT_FALSE(items[0].isFolder);
    EXPECT_FALSE(items[0].bookmark.has_value());
    EXPECT_EQ(items[1].path, subfolder);
    EXPECT_TRUE(items[1].isFolder);
    // The drop ended the hover: turning the target off reports no second leave.
    target.setEnabled(false);
    EXPECT_EQ(reports.exited, 1);
}

// A name that is not UTF-8 comes percent-encoded in the drop's URL, the way
// file managers send it: its bytes reach the screen as they were, beside
// the name as it is shown.
TEST_F(DropTargetTest, ANameThatIsNotUtf8KeepsItsBytes)
{
    const QByteArray native = QFile::encodeName(folder.path()) + "/caf\xe9.mp3";
    FILE* out = std::fopen(native.constData(), "wb");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    FileDropTarget target(&zone, recordInto(reports));
    target.setEnabled(true);
    QMimeData data;
    data.setUrls({QUrl::fromEncoded(
        "file://" +
        QUrl::toPercentEncoding(QString::fromUtf8(QFile::encodeName(folder.path())), "/") +
        "/caf%E9.mp3")});
    EXPECT_TRUE(enter(zone, &data));
    EXPECT_TRUE(drop(zone, &data));
    ASSERT_EQ(reports.drops.size(), 1);
    ASSERT_TRUE(spinUntil([&] { return reports.drops.first().isFinished(); }));
    const QList<DroppedItem> items = reports.drops.first().result();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].nativePath, native);
    EXPECT_EQ(items[0].path, folder.path() + u"/caf\uFFFD.mp3"_s);
    EXPECT_FALSE(items[0].isFolder);
    // The folder's own removal cannot name the file.
    std::remove(native.constData());
}

// A drop is reported as it is made, before the pool has looked: the
// target turned off, or gone, right after takes nothing from whoever holds
// the report, whose items still come.
TEST_F(DropTargetTest, TheDropIsReportedAtOnceAndItsItemsComeWhateverTheTarget)
{
    for (const bool gone : {false, true}) {
        Reports seen;
        auto target = std::make_unique<FileDropTarget>(&zone, recordInto(seen));
        target->setEnabled(true);
        auto data = filesData({file});
        ASSERT_TRUE(enter(zone, data.get()));
        EXPECT_TRUE(drop(zone, data.get()));
        ASSERT_EQ(seen.drops.size(), 1) << (gone ? "gone" : "turned off");
        if (gone)
            target.reset();
        else
            target->setEnabled(false);
        ASSERT_TRUE(spinUntil([&] { return seen.drops.first().isFinished(); }));
        ASSERT_EQ(seen.drops.first().result().size(), 1);
        EXPECT_EQ(seen.drops.first().result().first().path, file);
    }
}

TEST_F(DropTargetTest, DisabledRefusesAndReportsNothing)
{
    // Never enabled here, so the test also pins the starting state: a new target refuses drags
    // until setEnabled(true).
    FileDropTarget target(&zone, recordInto(reports));
    auto data = filesData({file});
    EXPECT_FALSE(enter(zone, data.get()));
    EXPECT_FALSE(drop(zone, data.get()));
    leave(zone);
    EXPECT_EQ(reports.entered, 0);
    EXPECT_EQ(reports.exited, 0);
    EXPECT_TRUE(reports.drops.isEmpty());
}

TEST_F(DropTargetTest, DragsWithoutLocalFilesAreRefused)
{
    FileDropTarget target(&zone, recordInto(reports));
    target.setEnabled(true);
    QMimeData text;
    text.setText(u"not a file"_s);
    QMimeData remote;
    // Carries a URL, but not one of a local file, so having URLs is not enough to be accepted.
    remote.setUrls({QUrl(u"https://example.com/a.mp3"_s)});
    EXPECT_FALSE(enter(zone, &text));
    EXPECT_FALSE(enter(zone, &remote));
    EXPECT_EQ(reports.entered, 0);
}

TEST_F(DropTargetTest, DisablingUnderAHoveringDragReportsOneLeave)
{
    FileDropTarget target(&zone, recordInto(reports));
    target.setEnabled(true);
    auto data = filesData({file});
    ASSERT_TRUE(enter(zone, data.get()));
    // Turning the target off must itself end the hover, before any leave event arrives; the real
    // leave that follows must then add nothing to the count.
    target.setEnabled(false);
    EXPECT_EQ(reports.exited, 1);
    leave(zone);
    EXPECT_FALSE(drop(zone, data.get()));
    EXPECT_EQ(reports.exited, 1);
    EXPECT_TRUE(reports.drops.isEmpty());
}

TEST_F(DropTargetTest, LeaveIsReportedOncePerEnter)
{
    FileDropTarget target(&zone, recordInto(reports));
    target.setEnabled(true);
    auto data = filesData({file});
    ASSERT_TRUE(enter(zone, data.get()));
    leave(zone);
    // No enter matches this second leave, so the count stays at 1.
    leave(zone);
    EXPECT_EQ(reports.entered, 1);
    EXPECT_EQ(reports.exited, 1);
}

// The view puts the target it is given on its drop zone: a drag over a zone
// that takes drops highlights it, and a drag leaving ends that.
TEST_F(DropTargetTest, ViewWiresTheZoneToTheScreen)
{
    PlatformServices services;
    registerFileDropTarget(services);
    ScreenHarness screen;
    ASSERT_TRUE(screen.started);
    ASSERT_TRUE(screen.connectPhone());
    ASSERT_TRUE(screen.sendTarget(9));
    SendPageView view(services.dropTarget);
    SendPage::bind(view, screen.state);
    screen.state->build();
    view.resize(680, 900);
    view.show();
    auto& zone = viewPart<QFrame>(view, u"dropZone"_s);
    ASSERT_TRUE(spinUntil([&] { return zone.isEnabled() && zone.height() > 40; }));
    EXPECT_TRUE(zone.acceptDrops());
    auto data = filesData({file});
    EXPECT_TRUE(enter(zone, data.get()));
    EXPECT_TRUE(screen.state->flags().dragging);
    // Highlighted: the primary container inside a primary border.
    ASSERT_TRUE(spinUntil([&] { return near(zoneColours(zone).fill, 0x374E00); }));
    EXPECT_TRUE(near(zoneColours(zone).border, 0xA0D800));
    leave(zone);
    EXPECT_FALSE(screen.state->flags().dragging);
    ASSERT_TRUE(spinUntil([&] { return near(zoneColours(zone).fill, 0x13140D); }));

    // No target: the zone takes nothing.
    screen.host().disconnect();
    ASSERT_TRUE(spinUntil([&] { return !zone.isEnabled(); }));
    EXPECT_FALSE(enter(zone, data.get()));
    EXPECT_FALSE(screen.state->flags().dragging);
}

} // namespace
