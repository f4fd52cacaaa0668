// The window's layout as a table of states × sizes, inside the real main
// window, run once per scale factor (see CMakeLists.txt): every showing
// control lies inside its parent, no two overlap, no text is cut, and the
// result list keeps a useful height.
#include "elided_label.h"
#include "main_window.h"
#include "screen_harness.h"
#include "send_page.h"
#include "send_page_view.h"
#include "upload_cancellation.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <cctype>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Phone { none, idle, target };

struct LayoutState {
    const char* label;
    Phone phone = Phone::none;
    QByteArray device = "Pixel 9";
    // Keys that replace those of the phone's target message.
    QByteArray target = "{}";
    std::optional<QString> error = {};
    qint64 index = 0; // a batch runs when above 0
    qint64 total = 0;
    qint64 percent = 0;
    int results = 0;
};

// The figures line under the bar while a file is still being sent.
const QString sampleFigures = u"1,6 GB de 4,0 GB · 85 MB/s · cerca de 29 s restantes"_s;

const QString longName = QString(150, u'x');

QByteArray manyExtensions(int count)
{
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += (i ? ",." : ".") + QByteArray::number(i, 36).rightJustified(3, 'a');
    return list;
}

const LayoutState states[] = {
    {"idle", Phone::idle},
    {"target", Phone::target},
    {"sending", Phone::target, "Pixel 9", "{}", {}, 2, 3, 40},
    {"waiting", Phone::target, "Pixel 9", "{}", {}, 3, 3, 100, 2},
    {"results", Phone::target, "Pixel 9", "{}", {}, 0, 0, 0, 5},
    {"sending_with_results", Phone::target, "Pixel 9", "{}", {}, 3, 4, 60, 6},
    {"many_results", Phone::target, "Pixel 9", "{}", {}, 0, 0, 0, 40},
    {"startup_failure", Phone::none, "Pixel 9", "{}",
     u"Não foi possível anunciar o computador na rede."_s},
    {"long_idle_device", Phone::idle, longName.toUtf8()},
    {"long_names", Phone::target, "Pixel 9",
     "{\"device\": \"" + longName.toUtf8() + "\", \"name\": \"" + longName.toUtf8() + "\"}"},
    {"many_extensions",
     Phone::target,
     "Pixel 9",
     "{\"extensions\": \"" + manyExtensions(561) + "\"}",
     {},
     1,
     2,
     100,
     1},
};

// A size in logical pixels, or in one dimension how to derive it.
constexpr int least = 0;      // the window's minimum
constexpr int screenful = -1; // the screen's available geometry
constexpr int initial = -2;   // the frame the window opened with

struct LayoutSize {
    const char* label;
    int width;
    int height;

    QSize in(QSize minimum, QSize available, QSize opened) const
    {
        const auto pick = [](int wanted, int low, int high, int first) {
            return wanted == least       ? low
                   : wanted == screenful ? high
                   : wanted == initial   ? first
                                         : wanted;
        };
        return {pick(width, minimum.width(), available.width(), opened.width()),
                pick(height, minimum.height(), available.height(), opened.height())};
    }
};

const LayoutSize sizes[] = {
    {"minimum", least, least},
    {"minimum_width", least, initial},
    {"minimum_height", initial, least},
    {"default", initial, initial},
    {"720x500", 720, 500},
    {"480x640", 480, 640},
    {"480x480", 480, 480},
    {"maximised", screenful, screenful},
};

// Print as their labels, so that a failure names its case.
void PrintTo(const LayoutState& state, std::ostream* out)
{
    *out << state.label;
}

void PrintTo(const LayoutSize& size, std::ostream* out)
{
    *out << size.label;
}

QString describe(const QWidget* widget)
{
    QString name = widget->objectName();
    if (name.isEmpty())
        name = widget->accessibleName();
    return QString::fromLatin1(widget->metaObject()->className()) + u" '"_s + name + u"' "_s +
           u"%1,%2 %3×%4"_s.arg(widget->x())
               .arg(widget->y())
               .arg(widget->width())
               .arg(widget->height());
}

QList<QWidget*> showingChildren(const QWidget* parent)
{
    QList<QWidget*> children;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->isVisibleTo(parent))
            children.append(child);
    }
    return children;
}

// A text that does not fit its label is cut by the label's own rectangle.
void expectTextFits(const QWidget* widget)
{
    const QString what = describe(widget);
    const auto* elided = qobject_cast<const ElidedLabel*>(widget);
    if (elided && elided->maximumLines() == 1) {
        EXPECT_LE(elided->fontMetrics().horizontalAdvance(elided->text()),
                  elided->contentsRect().width())
            << what.toStdString();
        EXPECT_GE(elided->height(), elided->sizeHint().height()) << what.toStdString();
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << what.toStdString();
        else
            EXPECT_TRUE(label->sizeHint().width() <= label->width() &&
                        label->sizeHint().height() <= label->height())
                << what.toStdString() << " needs " << label->sizeHint().width() << "×"
                << label->sizeHint().height();
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        EXPECT_TRUE(button->sizeHint().width() <= button->width() &&
                    button->sizeHint().height() <= button->height())
            << what.toStdString() << " needs " << button->sizeHint().width() << "×"
            << button->sizeHint().height();
    }
}

// Every showing child inside its parent, no two siblings overlapping, down
// the whole tree. A scroll area's content may be taller than its viewport,
// as long as the scroll bar is there to reach the rest; Qt's own composite
// widgets (the result list) are leaves.
void expectTreeLaidOut(const QWidget* parent)
{
    const QList<QWidget*> children = showingChildren(parent);
    for (const QWidget* child : children) {
        expectTextFits(child);
        EXPECT_TRUE(parent->rect().contains(child->geometry()))
            << describe(child).toStdString() << " outside " << describe(parent).toStdString();
    }
    for (qsizetype i = 0; i < children.size(); ++i)
        for (qsizetype j = i + 1; j < children.size(); ++j)
            EXPECT_FALSE(children[i]->geometry().intersects(children[j]->geometry()))
                << describe(children[i]).toStdString() << " overlaps "
                << describe(children[j]).toStdString();
    for (const QWidget* child : children) {
        if (const auto* scroll = qobject_cast<const QScrollArea*>(child)) {
            const QWidget* content = scroll->widget();
            const QWidget* viewport = scroll->viewport();
            ASSERT_NE(content, nullptr);
            EXPECT_LE(content->width(), viewport->width()) << describe(content).toStdString();
            if (content->height() > viewport->height()) {
                EXPECT_TRUE(scroll->verticalScrollBar()->isVisibleTo(scroll))
                    << describe(content).toStdString()
                    << " taller than its viewport, no scroll bar";
                EXPECT_EQ(scroll->verticalScrollBar()->maximum(),
                          content->height() - viewport->height());
            }
            expectTreeLaidOut(content);
        } else if (!qobject_cast<const QAbstractScrollArea*>(child)) {
            expectTreeLaidOut(child);
        }
    }
}

// The real main window, its app started on the screen's own state with an
// announcement that succeeds at once, and a phone on its control port.
class LayoutWindow {
public:
    LayoutWindow() : _saved(PlatformServices::instance())
    {
        window = new MainWindow;
        PlatformServices::instance().broadcaster = [this](const QString&, const QString&,
                                                          quint16 port) {
            controlPort = port;
            return std::make_unique<InstantBroadcaster>();
        };
        opened = window->size();
        window->show();
        started = spinUntil([this] { return window->findChild<SendPage*>() != nullptr; }) &&
                  spinUntil([this] { return probe(*state())._announced; });
    }

    ~LayoutWindow()
    {
        if (window) {
            probe(*state())._cancellation = nullptr;
            window->close();
            spinUntil([this] { return window.isNull(); });
        }
        PlatformServices::instance() = _saved;
    }

    LayoutWindow(const LayoutWindow&) = delete;
    LayoutWindow& operator=(const LayoutWindow&) = delete;

    const std::shared_ptr<SendPageState>& state() const
    {
        return window->findChild<SendPage*>()->state();
    }
    SendPageView* view() const { return window->findChild<SendPage*>()->view(); }
    TransferHost& host() const { return *probe(*state())._host; }

    bool enter(const LayoutState& c)
    {
        if (c.phone != Phone::none) {
            if (!phone.connectTo(controlPort) || phone.readAtLeast(3) != "OK\n")
                return false;
            if (c.phone == Phone::idle) {
                phone.sendLine(ScriptedPhone::idleLine(c.device));
                if (!spinUntil([this] { return host().device().has_value(); }))
                    return false;
            } else {
                phone.sendLine(ScriptedPhone::targetLine(9, c.target));
                if (!spinUntil([this] { return host().destination() != nullptr; }))
                    return false;
            }
        }
        SendPageStateProbe fields = probe(*state());
        fields._error = c.error;
        if (c.index > 0) {
            fields._cancellation = std::make_shared<UploadCancellation>();
            fields._currentIndex = c.index;
            fields._totalFiles = c.total;
            fields._percent = c.percent;
            fields._currentFile = u"Chorus of the Night Train (extended mix).mp3"_s;
        }
        fields._log.clear();
        for (int i = 0; i < c.results; ++i)
            fields._log.append(u"faixa %1.mp3 · Recebido"_s.arg(i + 1));
        fields.build();
        // The view as it is once the figures are known: the line under the
        // bar shows while the file is still being sent.
        SendPageViewModel model = state()->viewModel();
        if (c.index > 0 && c.percent < 100)
            model.figures = sampleFigures;
        view()->apply(model);
        return true;
    }

    // Resizes the window, bounded by its minimum, and lets the layouts settle.
    void resizeTo(QSize size)
    {
        size = size.expandedTo(QSize(1, 1));
        window->resize(size);
        spinUntil([&] { return window->size() == size.expandedTo(window->minimumSize()); });
        spinFor(std::chrono::milliseconds(30));
    }

    QPointer<MainWindow> window;
    QSize opened;
    ScriptedPhone phone;
    quint16 controlPort = 0;
    bool started = false;

private:
    PlatformServices _saved;
};

class Layout : public ::testing::TestWithParam<std::tuple<LayoutState, LayoutSize>> {};

TEST_P(Layout, NothingOverlapsOrIsCut)
{
    const auto& [state, size] = GetParam();
    LayoutWindow window;
    ASSERT_TRUE(window.started);
    ASSERT_TRUE(window.enter(state));
    spinFor(std::chrono::milliseconds(20));

    const QSize available = window.window->screen()->availableGeometry().size();
    window.resizeTo(size.in(window.window->minimumSize(), available, window.opened));
    ASSERT_LE(window.window->minimumSize().width(), available.width());
    ASSERT_LE(window.window->minimumSize().height(), available.height());
    SCOPED_TRACE(u"window %1×%2, minimum %3×%4"_s.arg(window.window->width())
                     .arg(window.window->height())
                     .arg(window.window->minimumSize().width())
                     .arg(window.window->minimumSize().height())
                     .toStdString());
    expectTreeLaidOut(window.window);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Layout, ::testing::Combine(::testing::ValuesIn(states), ::testing::ValuesIn(sizes)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).label) + "_at_" + std::get<1>(info.param).label;
    });

// The default frame fits the screen it opens on, whatever the scale.
TEST(WindowSize, DefaultFitsTheAvailableScreen)
{
    LayoutWindow window;
    ASSERT_TRUE(window.started);
    const QRect available = window.window->screen()->availableGeometry();
    EXPECT_LE(window.window->frameGeometry().width(), available.width());
    EXPECT_LE(window.window->frameGeometry().height(), available.height());
    EXPECT_EQ(window.opened, MainWindow::initialSize(window.window->screen()));
}

// At the default size with a batch running, at least four result rows show
// whole, and more lines scroll within the list, not the column.
TEST(WindowSize, ResultListShowsFourRowsWhileSending)
{
    LayoutWindow window;
    ASSERT_TRUE(window.started);
    LayoutState busy = states[5];
    busy.results = 12;
    ASSERT_TRUE(window.enter(busy));
    window.resizeTo(window.window->size());
    QListWidget* list = window.view()->resultList;
    ASSERT_TRUE(list->isVisible());
    int rows = 0;
    const QRect shown = list->viewport()->rect();
    for (int i = 0; i < list->count(); ++i)
        if (shown.contains(list->visualItemRect(list->item(i))))
            ++rows;
    EXPECT_GE(rows, 4);
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    // The list itself is in sight, not scrolled off the window, wherever the
    // screen leaves the window its preferred size; on a smaller screen the
    // column scrolls to it.
    if (window.opened == MainWindow::preferredSize) {
        const QRect inWindow(list->mapTo(window.window, QPoint(0, 0)), list->size());
        EXPECT_TRUE(window.window->rect().contains(inWindow));
    }
}

} // namespace
