// The file-open panel shows without blocking the event loop, in its single
// and multiple forms, with one filter group.
#include "failures.h"
#include "file_open_panel.h"
#include "param_name.h"
#include "scripted_phone.h"
#include "shown_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(FileOpenPanel, NameFilterIsOneGroup)
{
    EXPECT_EQ(QtFileOpenPanel::nameFilter({u"Arquivos do Zelvora Pro"_s, {u"zip"_s, u"mp3"_s}}),
              u"Arquivos do Zelvora Pro (*.zip *.mp3)"_s);
}

struct PanelCase {
    const char* label;
    bool single;
    bool choose;
};

class PanelTable : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelTable, ShowsWindowModalAndAnswers)
{
    const PanelCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"set.zip"_s);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("PK");
    out.close();

    QWidget window;
    window.show();
    QtFileOpenPanel panel;
    const FileFilter filter{u"Arquivos do Zelvora Pro"_s, {u"zip"_s}};
    std::optional<QStringList> answer;
    auto run = [](QtFileOpenPanel* panel, FileFilter filter, bool single,
                  std::optional<QStringList>* answer) -> QCoro::Task<> {
        if (single) {
            const std::optional<QString> one = co_await panel->pickOne(filter);
            *answer = one ? QStringList{*one} : QStringList{};
        } else {
            *answer = co_await panel->pickMany(filter);
        }
    };
    auto task = run(&panel, filter, c.single, &answer);

    // The panel is up and the loop still runs: the test itself is proof.
    ASSERT_TRUE(spinUntil([&] { return shownFileDialog(); }));
    QFileDialog* dialog = shownFileDialog();
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(),
              c.single ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->nameFilters(), QStringList{u"Arquivos do Zelvora Pro (*.zip)"_s});
    EXPECT_FALSE(answer.has_value());
    if (c.choose) {
        dialog->setDirectory(folder.path());
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    } else {
        dialog->reject();
    }
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.choose ? QStringList{path} : QStringList{});
    EXPECT_TRUE(spinUntil([&] { return fileDialog() == nullptr; }));
}

const PanelCase panelCases[] = {
    {"single_chosen", true, true},
    {"single_closed", true, false},
    {"many_chosen", false, true},
    {"many_closed", false, false},
};

INSTANTIATE_TEST_SUITE_P(Forms, PanelTable, ::testing::ValuesIn(panelCases), ParamName());

// The window going away while the panel shows fails the pick instead of
// leaving it waiting for ever.
TEST(FileOpenPanel, WindowClosedUnderThePanelFailsThePick)
{
    auto window = std::make_unique<QWidget>();
    window->show();
    QtFileOpenPanel panel;
    bool failed = false;
    bool done = false;
    auto run = [](QtFileOpenPanel* panel, bool* failed, bool* done) -> QCoro::Task<> {
        const FileFilter filter{u"Arquivos do Zelvora Pro"_s, QStringList{u"mp3"_s}};
        try {
            co_await panel->pickMany(filter);
        } catch (const ExpectedFailure&) {
            *failed = true;
        }
        *done = true;
    };
    auto task = run(&panel, &failed, &done);
    ASSERT_TRUE(spinUntil([&] { return fileDialog() != nullptr; }));
    if (fileDialog()->parentWidget() != window.get())
        GTEST_SKIP() << "the panel did not take the test window as its parent";
    window.reset();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(failed);
}

// The dialog remembers its history, last folder and header state through
// QSettings under "QtProject"; none of it may outlive the run, and a file of
// that name that other Qt applications keep in the config home stays as it
// was.
struct LeftBehindCase {
    const char* label;
    // The config home's QtProject.conf before the panel opens, if any.
    const char* existing;
};

class NothingLeftBehind : public ::testing::TestWithParam<LeftBehindCase> {};

TEST_P(NothingLeftBehind, OpeningAndClosingThePanel)
{
    const LeftBehindCase& c = GetParam();
    // view_main points the config home at a folder of the tests' own.
    const QDir configHome(qEnvironmentVariable("XDG_CONFIG_HOME"));
    ASSERT_TRUE(configHome.exists());
    const QString shared = configHome.filePath(u"QtProject.conf"_s);
    QFile::remove(shared);
    if (c.existing) {
        QFile out(shared);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.existing);
    }
    const auto entries = [&] {
        return configHome.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            .join(u' ')
            .toStdString();
    };
    const std::string before = entries();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"set.zip"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QWidget window;
    window.show();
    QtFileOpenPanel panel;
    std::optional<QStringList> answer;
    const FileFilter filter{u"Arquivos do Zelvora Pro"_s, {u"zip"_s}};
    auto run = [](QtFileOpenPanel* panel, FileFilter filter,
                  std::optional<QStringList>* answer) -> QCoro::Task<> {
        *answer = co_await panel->pickMany(filter);
    };
    auto task = run(&panel, filter, &answer);
    ASSERT_TRUE(spinUntil([&] { return shownFileDialog(); }));
    // A folder visited and a file chosen: what the dialog would remember.
    QPointer<QFileDialog> dialog = shownFileDialog();
    dialog->setDirectory(folder.path());
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QStringList{path});
    // The dialog writes its settings as it is destroyed.
    ASSERT_TRUE(spinUntil([&] { return dialog.isNull(); }));

    EXPECT_EQ(entries(), before);
    if (c.existing) {
        QFile in(shared);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll().toStdString(), std::string(c.existing));
    } else {
        EXPECT_FALSE(QFile::exists(shared));
    }
}

const LeftBehindCase leftBehindCases[] = {
    {"no_settings_file", nullptr},
    {"other_applications_file_kept",
     "[FileDialog]\nhistory=file:///srv/elsewhere\nlastVisited=file:///srv/elsewhere\n"
     "[Qt]\nstyle=Fusion\n"},
};

INSTANTIATE_TEST_SUITE_P(ConfigHome, NothingLeftBehind, ::testing::ValuesIn(leftBehindCases),
                         ParamName());

} // namespace
