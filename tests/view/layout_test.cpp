// The window's layout as a table of states × sizes, inside the real main
// window, run once per scale factor (see CMakeLists.txt): every showing
// control lies inside its parent, no two overlap, no text is cut, and the
// result list keeps a useful height.
#include "elided_label.h"
#include "main_window.h"
#include "param_name.h"
#include "screen_harness.h"
#include "screen_scenario.h"
#include "send_page.h"
#include "send_page_view.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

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
    if (elided && !elided->wordWrap()) {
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
// announcement that succeeds at once; a test then shows a scenario in it.
class LayoutWindow {
public:
    LayoutWindow()
    {
        // The platform's services, but for an announcement that succeeds at once.
        QList<MainWindow::Registration> registrations = MainWindow::registrations();
        registrations.first().install = [](PlatformServices& services) {
            services.broadcaster = [](const QString&, const QString&, quint16) {
                return std::make_unique<InstantBroadcaster>();
            };
        };
        window = new MainWindow(registrations);
        opened = window->size();
        window->show();
        started = spinUntil([this] { return window->findChild<SendPage*>() != nullptr; }) &&
                  spinUntil([this] { return state()->announcement().announced; });
    }

    ~LayoutWindow()
    {
        if (window) {
            window->close();
            spinUntil([this] { return window.isNull(); });
        }
    }

    LayoutWindow(const LayoutWindow&) = delete;
    LayoutWindow& operator=(const LayoutWindow&) = delete;

    const std::shared_ptr<SendPageState>& state() const
    {
        return window->findChild<SendPage*>()->state();
    }
    SendPageView* view() const { return window->findChild<SendPage*>()->view(); }

    // Shows `model` in the window's view. The screen's own state has nothing
    // left to redraw once it is announced, so the model stays; the status is
    // read back to be sure of that.
    bool show(const SendPageViewModel& model)
    {
        spinFor(std::chrono::milliseconds(20));
        view()->apply(model);
        spinFor(std::chrono::milliseconds(20));
        return view()->findChild<ElidedLabel*>(u"status"_s)->fullText() == model.status;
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
    bool started = false;
};

class Layout : public ::testing::TestWithParam<std::tuple<ScreenScenario, LayoutSize>> {};

TEST_P(Layout, NothingOverlapsOrIsCut)
{
    const auto& [scenario, size] = GetParam();
    LayoutWindow window;
    ASSERT_TRUE(window.started);
    ASSERT_TRUE(window.show(scenario.is));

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

INSTANTIATE_TEST_SUITE_P(Table, Layout,
                         ::testing::Combine(::testing::ValuesIn(screenScenarios()),
                                            ::testing::ValuesIn(sizes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_at_" +
                                    std::get<1>(info.param).label;
                         });

// The cancel button with its long label ("Parar de aguardar") leaves the
// file's name readable: beside the name where the row has room, on a line
// of its own under it in the narrowest window.
struct ButtonPlace {
    const char* label;
    LayoutSize size;
    bool beside;
};

class ProgressRow : public ::testing::TestWithParam<ButtonPlace> {};

TEST_P(ProgressRow, KeepsTheNameReadableBesideTheLongButton)
{
    const ButtonPlace& place = GetParam();
    LayoutWindow window;
    ASSERT_TRUE(window.started);
    ASSERT_TRUE(window.show(screenScenario("waiting_long")));
    const QSize available = window.window->screen()->availableGeometry().size();
    window.resizeTo(place.size.in(window.window->minimumSize(), available, window.opened));

    const auto* name = window.view()->findChild<ElidedLabel*>(u"progressText"_s);
    const auto* button = window.view()->findChild<QPushButton*>(u"cancelButton"_s);
    ASSERT_TRUE(name && button);
    EXPECT_TRUE(name->text().startsWith(u"3/3 · Chorus of"_s)) << name->text().toStdString();
    const QRect nameAt(name->mapTo(window.window, QPoint()), name->size());
    const QRect buttonAt(button->mapTo(window.window, QPoint()), button->size());
    EXPECT_EQ(buttonAt.top() < nameAt.bottom(), place.beside)
        << "name " << nameAt.top() << "–" << nameAt.bottom() << ", button " << buttonAt.top();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProgressRow,
    ::testing::Values(ButtonPlace{"default", {"default", initial, initial}, true},
                      ButtonPlace{"narrowest", {"minimum", least, initial}, false}),
    ParamName());

// A batch that starts, or a walk of a drop's folders, brings its progress
// into sight: the row with the file and the cancel button, the bar, the
// figures, the batch line and the waiting line lie inside the column's
// viewport at the size the window has when it starts, and again once the
// window is made as small as it goes while it runs.
struct InViewCase {
    const char* scenario;
    LayoutSize size;
};

void PrintTo(const InViewCase& c, std::ostream* out)
{
    *out << c.scenario << " at " << c.size.label;
}

// Every part of the progress block that shows, not inside the viewport.
std::string outOfView(const SendPageView& view)
{
    const QWidget* viewport = view.findChild<QScrollArea*>(u"column"_s)->viewport();
    const QWidget* block = view.findChild<QWidget*>(u"progressBlock"_s);
    std::string out;
    if (!block->isVisible())
        return "no progress block";
    for (const char16_t* name : {u"progressText", u"percent", u"cancelButton", u"progressBar",
                                 u"figures", u"batchLine", u"waiting"}) {
        const auto* part = block->findChild<QWidget*>(QString::fromUtf16(name));
        if (!part || !part->isVisibleTo(block))
            continue;
        const QRect at(part->mapTo(viewport, QPoint()), part->size());
        if (!viewport->rect().contains(at))
            out += QString::fromUtf16(name).toStdString() + " at " + std::to_string(at.top()) +
                   "–" + std::to_string(at.bottom()) + " of a viewport " +
                   std::to_string(viewport->height()) + " high; ";
    }
    return out;
}

class ProgressInView : public ::testing::TestWithParam<InViewCase> {};

TEST_P(ProgressInView, WhenItStartsAndWhileItRuns)
{
    const InViewCase& c = GetParam();
    LayoutWindow window;
    ASSERT_TRUE(window.started);
    ASSERT_TRUE(window.show(screenScenario("target_present")));
    const QSize available = window.window->screen()->availableGeometry().size();
    window.resizeTo(c.size.in(window.window->minimumSize(), available, window.opened));

    ASSERT_TRUE(window.show(screenScenario(c.scenario)));
    spinFor(std::chrono::milliseconds(30));
    EXPECT_EQ(outOfView(*window.view()), "")
        << "at the start, window " << window.window->width() << "×" << window.window->height();

    window.resizeTo(QSize(1, 1));
    EXPECT_EQ(outOfView(*window.view()), "")
        << "made smallest, window " << window.window->width() << "×" << window.window->height();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressInView,
    ::testing::Values(InViewCase{"sending_batch", {"minimum", least, least}},
                      InViewCase{"sending_batch", {"default", initial, initial}},
                      InViewCase{"sending_batch", {"minimum_width", least, initial}},
                      InViewCase{"waiting_long", {"minimum", least, least}},
                      InViewCase{"waiting_long", {"default", initial, initial}},
                      InViewCase{"sending_with_results", {"default", initial, initial}},
                      InViewCase{"walking_folders", {"minimum", least, least}},
                      InViewCase{"walking_folders", {"default", initial, initial}}),
    [](const auto& info) {
        return std::string(info.param.scenario) + "_at_" + info.param.size.label;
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
    ASSERT_TRUE(window.show(scenario::with(screenScenario("sending_with_results"),
                                           [](auto& m) { m.log = scenario::results(12); })));
    window.resizeTo(window.window->size());
    auto* list = window.view()->findChild<QListWidget*>(u"resultList"_s);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    // Counted from the top: scrolled to the newest line, the rows need not
    // line up with the list's edges.
    list->scrollToTop();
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
