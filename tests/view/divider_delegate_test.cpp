// A result row is as tall as its text needs at the list's width: the sizes
// the delegate keeps between layouts follow the row's text and the width.
#include "divider_delegate.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString shortLine = u"a.mp3 · ok"_s;
const QString longLine =
    QString(30, u'x') + u".mp3 · O computador não conseguiu acessar o Android pela rede local."_s;

struct ResultList {
    ResultList()
    {
        list.setItemDelegate(new DividerDelegate(Qt::gray, &list));
        list.setResizeMode(QListView::Adjust);
        list.setWordWrap(true);
        list.resize(400, 600);
        list.show();
    }
    void show(const QStringList& lines)
    {
        list.clear();
        list.addItems(lines);
        list.doItemsLayout();
    }
    int height(int row) { return list.visualItemRect(list.item(row)).height(); }
    void resizeTo(int width)
    {
        list.resize(width, 600);
        // The view lays its rows out again a moment after a resize.
        QTest::qWait(200);
        list.doItemsLayout();
    }
    QListWidget list;
};

// A row takes the height of its own text, not that of the row that stood
// at its place before the list was filled anew.
TEST(DividerDelegate, RowsFilledAnewTakeTheirOwnHeight)
{
    ResultList view;
    view.show({longLine, shortLine});
    ASSERT_GT(view.height(0), 48);
    ASSERT_EQ(view.height(1), 48);
    view.show({shortLine, longLine});
    EXPECT_EQ(view.height(0), 48);
    EXPECT_GT(view.height(1), 48);
}

// A long row wraps onto more lines when the list narrows, and onto fewer
// when it widens again.
TEST(DividerDelegate, LongRowRewrapsAtANewWidth)
{
    ResultList view;
    view.show({shortLine, longLine});
    const int wide = view.height(1);
    view.resizeTo(200);
    const int narrow = view.height(1);
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(view.height(0), 48);
    view.resizeTo(400);
    EXPECT_EQ(view.height(1), wide);
}

} // namespace
