// The file-open panel shows without blocking the event loop, in its single
// and multiple forms, with one filter group.
#include "failures.h"
#include "file_open_panel.h"
#include "param_name.h"
#include "qt_translation.h"
#include "scripted_phone.h"
#include "shown_file_dialog.h"
#include "spin.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(FileOpenPanel, NameFilterIsOneGroup)
{
    EXPECT_EQ(QtFileOpenPanel::nameFilter({u"Arquivos do Zelvora Pro"_s, {u"zip"_s, u"mp3"_s}}),
              u"Arquivos do Zelvora Pro (*.zip *.mp3)"_s);
}

// The view of the folder that shows, of the dialog's two.
QAbstractItemView* folderView(QFileDialog* dialog)
{
    for (const QString& name : {u"treeView"_s, u"listView"_s})
        if (auto* view = dialog->findChild<QAbstractItemView*>(name); view && view->isVisible())
            return view;
    return nullptr;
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
    EXPECT_TRUE(spinUntil([&] { return shownFileDialog() == nullptr; }));
}

const PanelCase panelCases[] = {
    {"single_chosen", true, true},
    {"single_closed", true, false},
    {"many_chosen", false, true},
    {"many_closed", false, false},
};

INSTANTIATE_TEST_SUITE_P(Forms, PanelTable, ::testing::ValuesIn(panelCases), ParamName());

// One dialog serves every pick of the run; each pick finds it with nothing
// of the last one: no row selected, an empty name field.
TEST(FileOpenPanel, OneDialogForTheRunResetAtEachPick)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"a.mp3", "b.mp3"}) {
        QFile out(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    QWidget window;
    window.show();
    QtFileOpenPanel panel;
    const FileFilter filter{u"Arquivos do Zelvora Pro"_s, {u"mp3"_s}};
    QList<QPointer<QFileDialog>> dialogs;
    for (int pick = 0; pick < 2; ++pick) {
        std::optional<QStringList> answer;
        auto run = [](QtFileOpenPanel* panel, FileFilter filter,
                      std::optional<QStringList>* answer) -> QCoro::Task<> {
            *answer = co_await panel->pickMany(filter);
        };
        auto task = run(&panel, filter, &answer);
        ASSERT_TRUE(spinUntil([&] { return shownFileDialog() != nullptr; }));
        QFileDialog* dialog = shownFileDialog();
        dialogs.append(dialog);
        auto* field = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().toStdString(), "") << "pick " << pick;
        QAbstractItemView* view = folderView(dialog);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->selectionModel()->selectedRows().size(), 0) << "pick " << pick;
        dialog->setDirectory(folder.path());
        // Typed, as the field keeps the focus between picks, where Qt's
        // selectFile() writes nothing.
        field->setText(u"\"a.mp3\" \"b.mp3\""_s);
        ASSERT_TRUE(spinUntil([&] { return view->selectionModel()->selectedRows().size() == 2; }));
        QMetaObject::invokeMethod(dialog, "accept");
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->size(), 2);
        EXPECT_TRUE(spinUntil([] { return shownFileDialog() == nullptr; }));
    }
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_FALSE(dialogs[0].isNull());
    EXPECT_EQ(dialogs[0].data(), dialogs[1].data());
}

// Names clicked in the listing and typed after them in the name field,
// then Return: every name comes back, in the field's order, the one the
// filter hides too; a name of no file keeps the dialog open and says so.
struct TypedCase {
    const char* label;
    std::vector<const char*> clicked;
    const char* typed;
    std::vector<const char*> answer;
    // The message the dialog shows instead of answering, if any.
    const char* message;
};

class TypedNames : public ::testing::TestWithParam<TypedCase> {
protected:
    void TearDown() override
    {
        if (_translator) {
            QCoreApplication::removeTranslator(_translator);
            delete _translator;
        }
    }
    QTranslator* _translator = nullptr;
};

TEST_P(TypedNames, EveryNameComesBack)
{
    const TypedCase& c = GetParam();
    if (c.message) {
        _translator = installQtTranslation();
        if (!_translator)
            GTEST_SKIP() << "qt6-translations-l10n is not installed";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"sub"_s));
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "notes.txt", "sub/song.mp3"}) {
        QFile out(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    QWidget window;
    window.show();
    QtFileOpenPanel panel;
    std::optional<QStringList> answer;
    const FileFilter filter{u"Arquivos do Zelvora Pro"_s, {u"mp3"_s}};
    auto run = [](QtFileOpenPanel* panel, FileFilter filter,
                  std::optional<QStringList>* answer) -> QCoro::Task<> {
        *answer = co_await panel->pickMany(filter);
    };
    auto task = run(&panel, filter, &answer);
    ASSERT_TRUE(spinUntil([&] { return shownFileDialog() != nullptr; }));
    QPointer<QFileDialog> dialog = shownFileDialog();
    dialog->setDirectory(folder.path());
    QAbstractItemView* view = folderView(dialog);
    ASSERT_NE(view, nullptr);
    // The folder is listed by a thread of the dialog's model; the filter
    // leaves three files and the folder.
    ASSERT_TRUE(spinUntil([&] { return view->model()->rowCount(view->rootIndex()) == 4; }));
    spinFor(std::chrono::milliseconds(100));
    bool first = true;
    for (const char* name : c.clicked) {
        QModelIndex row;
        for (int i = 0; i < 4; ++i) {
            const QModelIndex index = view->model()->index(i, 0, view->rootIndex());
            if (index.data().toString() == QString::fromLatin1(name))
                row = index;
        }
        ASSERT_TRUE(row.isValid()) << name;
        QTest::mouseClick(view->viewport(), Qt::LeftButton,
                          first ? Qt::NoModifier : Qt::ControlModifier,
                          view->visualRect(row).center());
        first = false;
    }
    auto* field = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    // "{}" stands for the folder, for a whole path typed.
    QTest::keyClicks(field, QString::fromUtf8(c.typed).replace(u"{}"_s, folder.path()));
    // A message shown by a nested event loop would hold the test inside
    // the key press: it is closed after a bound, and the test fails.
    QTimer::singleShot(std::chrono::seconds(6), dialog, [dialog = dialog.data()] {
        if (auto* box = dialog->findChild<QMessageBox*>(); box && box->isVisible())
            box->done(QMessageBox::Ok);
    });
    QTest::keyClick(field, Qt::Key_Return);

    if (c.message) {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            box = dialog ? dialog->findChild<QMessageBox*>() : nullptr;
            return box && box->isVisible();
        }));
        EXPECT_EQ(box->text().toStdString(), c.message);
        ASSERT_TRUE(dialog && dialog->isVisible());
        EXPECT_FALSE(answer.has_value());
        box->accept();
        dialog->reject();
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, QStringList{});
        return;
    }
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    QStringList expected;
    for (const char* name : c.answer)
        expected.append(folder.filePath(QString::fromLatin1(name)));
    EXPECT_EQ(answer->join(u" | "_s).toStdString(), expected.join(u" | "_s).toStdString());
}

const char* const goneMessage = "gone.mp3\nArquivo não encontrado.\nVerifique se foi indicado um "
                                "nome correto para o arquivo.";

const TypedCase typedCases[] = {
    {"clicked_then_hidden_typed",
     {"a.mp3", "b.mp3"},
     R"( "notes.txt")",
     {"a.mp3", "b.mp3", "notes.txt"},
     nullptr},
    {"clicked_then_shown_typed", {"a.mp3"}, R"( "c.mp3")", {"a.mp3", "c.mp3"}, nullptr},
    {"first_row_clicked_then_hidden_typed",
     {"a.mp3", "c.mp3"},
     R"( "notes.txt" "b.mp3")",
     {"a.mp3", "c.mp3", "notes.txt", "b.mp3"},
     nullptr},
    {"hidden_typed_alone", {}, "notes.txt", {"notes.txt"}, nullptr},
    {"clicked_only", {"b.mp3", "c.mp3"}, "", {"b.mp3", "c.mp3"}, nullptr},
    {"whole_path_typed", {}, "{}/sub/song.mp3", {"sub/song.mp3"}, nullptr},
    {"quoted_name_of_no_file", {"a.mp3"}, R"( "gone.mp3")", {}, goneMessage},
    {"unquoted_name_of_no_file", {}, R"(gone.mp3 "a.mp3")", {}, goneMessage},
};

INSTANTIATE_TEST_SUITE_P(ClicksAndTyping, TypedNames, ::testing::ValuesIn(typedCases), ParamName());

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
    auto panel = std::make_unique<QtFileOpenPanel>();
    std::optional<QStringList> answer;
    const FileFilter filter{u"Arquivos do Zelvora Pro"_s, {u"zip"_s}};
    auto run = [](QtFileOpenPanel* panel, FileFilter filter,
                  std::optional<QStringList>* answer) -> QCoro::Task<> {
        *answer = co_await panel->pickMany(filter);
    };
    auto task = run(panel.get(), filter, &answer);
    ASSERT_TRUE(spinUntil([&] { return shownFileDialog() != nullptr; }));
    // A folder visited and a file chosen: what the dialog would remember.
    QPointer<QFileDialog> dialog = shownFileDialog();
    dialog->setDirectory(folder.path());
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QStringList{path});
    // The dialog, kept for the run, writes its settings as it goes with
    // the panel.
    panel.reset();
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
