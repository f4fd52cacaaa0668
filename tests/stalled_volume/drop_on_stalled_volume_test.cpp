// A drag and a drop of a path on a volume that stalls: the window goes on
// handling events throughout, and the drop is reported, in its order, once
// the volume answers.
#include "file_drop_target.h"
#include "files_mime_data.h"
#include "global_pool_of_one.h"
#include "spin.h"
#include "stalled_volume.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sends one drag event to the zone; true when the zone took it.
template <typename Event> bool deliver(QWidget& zone, Event&& event)
{
    event.ignore();
    QCoreApplication::sendEvent(&zone, &event);
    return event.isAccepted();
}

// A translucent antialiased stroke, as the window draws a disabled
// button's icon: Qt fills its many spans in parallel on its global pool,
// and waits for them.
void paintTranslucentStroke()
{
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 97), 3.4, Qt::SolidLine, Qt::RoundCap));
    QPainterPath path;
    path.moveTo(28, 5);
    path.lineTo(13, 5);
    path.quadTo(9, 5, 9, 9);
    path.lineTo(9, 39);
    path.closeSubpath();
    painter.drawPath(path);
}

TEST(DropOnStalledVolume, NeitherDragNorDropWaitsForTheVolume)
{
    StalledVolume volume;
    if (!volume.mounted())
        GTEST_SKIP() << volume.reason().toStdString();
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QString album = local.filePath(u"album"_s);
    ASSERT_TRUE(QDir().mkpath(album));

    QWidget zone;
    int exited = 0;
    QList<DroppedItems> drops;
    FileDropTarget target(&zone, {[] {}, [&exited] { ++exited; },
                                  [&drops](DroppedItems items) { drops.append(items); }});
    target.setEnabled(true);
    auto data = filesData({volume.stalledPath(), album, volume.readyPath()});

    // A call that looks at the stalled file would wait here until the
    // watchdog ends the volume.
    volume.armWatchdog(5);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(deliver(zone, QDragEnterEvent(QPoint(5, 5), Qt::CopyAction, data.get(),
                                              Qt::LeftButton, Qt::NoModifier)));
    EXPECT_TRUE(deliver(zone, QDragMoveEvent(QPoint(6, 6), Qt::CopyAction, data.get(),
                                             Qt::LeftButton, Qt::NoModifier)));
    EXPECT_TRUE(deliver(zone, QDropEvent(QPointF(6, 6), Qt::CopyAction, data.get(), Qt::LeftButton,
                                         Qt::NoModifier)));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(exited, 1);

    // The loop keeps turning while the pool waits on the volume.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    spinFor(std::chrono::milliseconds(500));
    EXPECT_GE(ticks, 20);
    // The drop was reported as it was made; its items wait for the volume.
    ASSERT_EQ(drops.size(), 1);
    EXPECT_FALSE(drops.first().isFinished());
    EXPECT_TRUE(volume.disarmWatchdog()) << "a drag event waited for the stalled volume";

    // The volume goes away: the stalled look-up fails, and the items come
    // in the drop's order, the unreadable path as a file.
    volume.end();
    ASSERT_TRUE(spinUntil([&] { return drops.first().isFinished(); }));
    const QList<DroppedItem> items = drops.first().result();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].path, volume.stalledPath());
    EXPECT_FALSE(items[0].isFolder);
    EXPECT_EQ(items[1].path, album);
    EXPECT_TRUE(items[1].isFolder);
    EXPECT_EQ(items[2].path, volume.readyPath());
    EXPECT_FALSE(items[2].isFolder);
}

// Where the machine has one core, Qt's global pool has one thread: a drop
// whose look-up hung there froze the window's painting until the volume
// answered.
TEST(DropOnStalledVolume, AHungLookUpLeavesTheWindowPainting)
{
    StalledVolume volume;
    if (!volume.mounted())
        GTEST_SKIP() << volume.reason().toStdString();
    GlobalPoolOfOne oneCore;
    QWidget zone;
    QList<DroppedItems> drops;
    FileDropTarget target(&zone,
                          {[] {}, [] {}, [&drops](DroppedItems items) { drops.append(items); }});
    target.setEnabled(true);
    auto data = filesData({volume.stalledPath()});
    EXPECT_TRUE(deliver(zone, QDragEnterEvent(QPoint(5, 5), Qt::CopyAction, data.get(),
                                              Qt::LeftButton, Qt::NoModifier)));
    EXPECT_TRUE(deliver(zone, QDropEvent(QPointF(6, 6), Qt::CopyAction, data.get(), Qt::LeftButton,
                                         Qt::NoModifier)));
    // The look-up has reached the volume and waits there.
    spinFor(std::chrono::milliseconds(300));
    ASSERT_EQ(drops.size(), 1);
    ASSERT_FALSE(drops.first().isFinished());

    volume.armWatchdog(5);
    QElapsedTimer clock;
    clock.start();
    paintTranslucentStroke();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(volume.disarmWatchdog()) << "painting waited for the stalled volume";

    volume.end();
    EXPECT_TRUE(spinUntil([&] { return drops.first().isFinished(); }));
}

} // namespace
