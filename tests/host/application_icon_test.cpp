// The window icon is drawn from the vector art at every size a dock or panel
// asks for, each one sharp and with the artwork's shape.
#include "application_icon.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(ApplicationIcon, HasAPixmapOfItsOwnAtEverySize)
{
    const QIcon icon = applicationIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> available = icon.availableSizes();
    for (const int size : applicationIconSizes()) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(available.contains(QSize(size, size)));
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // The rounded tile leaves its corners clear and fills its inside
        // with the window's background colour.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        const QColor inside = image.pixelColor(size * 30 / 256, size / 2);
        EXPECT_EQ(inside.alpha(), 255);
        EXPECT_NEAR(inside.red(), 0x15, 2);
        EXPECT_NEAR(inside.green(), 0x1B, 2);
        EXPECT_NEAR(inside.blue(), 0x20, 2);
    }
}

TEST(ApplicationIcon, SizesRangeFromTitleBarsToTaskSwitchers)
{
    const QList<int> sizes = applicationIconSizes();
    EXPECT_TRUE(sizes.contains(16));
    EXPECT_TRUE(sizes.contains(32));
    EXPECT_TRUE(sizes.contains(48));
    EXPECT_TRUE(sizes.contains(256));
}

} // namespace
