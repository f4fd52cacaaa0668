// What a screen reader finds in a list view: one item per row the view
// shows, read without a word from the toolkit on stderr, for the file
// dialog's list of one folder as for the window's own lists.
#include "list_view_accessible.h"
#include "param_name.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the toolkit reports through its message handler while a test reads.
class ToolkitMessages {
public:
    ToolkitMessages() { _previous = qInstallMessageHandler(&ToolkitMessages::collect); }
    ~ToolkitMessages() { qInstallMessageHandler(_previous); }
    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        lines().append(message);
    }
    QtMessageHandler _previous = nullptr;
};

// The names of a list's children as a reader walks them: each index up to
// the count it is given; a missing child reads as "<none>".
QStringList childNames(QAccessibleInterface* list)
{
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* child = list->child(i);
        names.append(child ? child->text(QAccessible::Name) : u"<none>"_s);
        if (child) {
            EXPECT_EQ(list->indexOfChild(child), i) << names.last().toStdString();
        }
    }
    return names;
}

// A list of texts as one line, so that a failure shows them readably.
std::string line(const QStringList& texts)
{
    return texts.join(u" | "_s).toStdString();
}

struct FolderCase {
    const char* label;
    QStringList files;
};

class DialogList : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override
    {
        ListViewAccessible::install();
        ToolkitMessages::lines().clear();
    }
};

// The file dialog's list shows one folder of a model whose top holds the
// file system's root and which has four columns: the reader must see the
// folder's files, one item each, and nothing more, even before the folder
// has loaded.
TEST_P(DialogList, ReadsTheFolderItShows)
{
    const FolderCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const QString& name : c.files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(folder.path());
    dialog.show();
    auto* view = dialog.findChild<QListView*>(u"listView"_s);
    ASSERT_NE(view, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    ASSERT_NE(model, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);

    ToolkitMessages messages;
    // At once, while the folder may still be loading, and once it has.
    const QStringList early = childNames(list);
    EXPECT_LE(early.size(), c.files.size()) << line(early);
    EXPECT_FALSE(early.contains(u"<none>"_s)) << line(early);
    const int rows = int(c.files.size());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == rows; }, 5000));
    QStringList names = childNames(list);
    names.sort();
    EXPECT_EQ(line(names), line(c.files));
    EXPECT_EQ(list->child(int(c.files.size())), nullptr);
    EXPECT_EQ(line(ToolkitMessages::lines()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DialogList,
    ::testing::Values(FolderCase{"empty", {}}, FolderCase{"one file", {u"a.mp3"_s}},
                      FolderCase{"five files",
                                 {u"a.mp3"_s, u"b.wav"_s, u"c.mp3"_s, u"d.wav"_s, u"e.mp3"_s}}),
    [](const auto& info) {
        std::string name = info.param.label;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A list of one column of a subtree: the rows under the root, read in the
// view's model column.
TEST(ListViewAccessible, ReadsTheRootsRowsInTheModelColumn)
{
    ListViewAccessible::install();
    QStandardItemModel model;
    auto* top = new QStandardItem(u"top"_s);
    for (const char* row : {"x", "y"})
        top->appendRow({new QStandardItem(QString::fromLatin1(row)),
                        new QStandardItem(QString::fromLatin1(row) + u" size"_s),
                        new QStandardItem(QString::fromLatin1(row) + u" kind"_s)});
    model.appendRow({top, new QStandardItem(u"-"_s), new QStandardItem(u"-"_s)});
    QListView view;
    view.setModel(&model);
    view.setRootIndex(model.index(0, 0));
    view.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);

    ToolkitMessages::lines().clear();
    ToolkitMessages messages;
    EXPECT_EQ(line(childNames(list)), line({u"x"_s, u"y"_s}));
    view.setModelColumn(1);
    EXPECT_EQ(line(childNames(list)), line({u"x size"_s, u"y size"_s}));
    view.setRootIndex(QModelIndex());
    EXPECT_EQ(line(childNames(list)), line({u"-"_s}));
    EXPECT_EQ(line(ToolkitMessages::lines()), "");
}

// Rows replaced while a reader holds their items: the old items stop being
// valid, and the same places read the new rows.
TEST(ListViewAccessible, ReadsRowsThatReplacedTheOnesItHeld)
{
    ListViewAccessible::install();
    QListWidget view;
    for (const char* line : {"a · Recebido", "b · Recebido", "c · Recebido"})
        view.addItem(QString::fromUtf8(line));
    view.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* first = list->child(0);
    ASSERT_NE(first, nullptr);
    const QAccessible::Id firstId = QAccessible::uniqueId(first);
    ASSERT_NE(list->child(2), nullptr);

    view.clear();
    view.addItem(u"d · Recebido"_s);
    EXPECT_EQ(list->childCount(), 1);
    EXPECT_EQ(line(childNames(list)), line({u"d · Recebido"_s}));
    EXPECT_EQ(list->child(2), nullptr);
    QAccessibleInterface* stale = QAccessible::accessibleInterface(firstId);
    EXPECT_TRUE(stale == nullptr || !stale->isValid());
}

} // namespace
