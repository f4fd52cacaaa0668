// The file dialog opens where the last pick of the run found its files: a
// run of picks through the real dialog, each step answered the way a user
// would, and the folder the next dialog shows read from it.
#include "file_open_panel.h"
#include "param_name.h"
#include "shown_file_dialog.h"
#include "spin.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One pick: the folder (under the test's own) where the user picks `file`,
// or closes the dialog when `file` is null; then the folder the next
// dialog must open in (null: the home folder, as on the first pick).
struct Step {
    const char* folder;
    const char* file;
    const char* nextOpensIn;
};

struct PicksCase {
    const char* label;
    std::vector<Step> steps;
};

class PickedFolderRun : public ::testing::TestWithParam<PicksCase> {};

TEST_P(PickedFolderRun, NextDialogOpensInTheLastPicksFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The first dialog opens in the home folder: one of the test's own.
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const char* name : {"shows", "shows/2024", "rehearsals"}) {
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(name)));
        QFile file(root.filePath(QString::fromUtf8(name) + u"/set.zip"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QWidget window;
    window.show();
    QtFileOpenPanel panel;
    QString opensIn = home.path();
    for (const Step& step : GetParam().steps) {
        std::optional<QStringList> answer;
        auto run = [](QtFileOpenPanel* panel, FileFilter filter,
                      std::optional<QStringList>* answer) -> QCoro::Task<> {
            *answer = co_await panel->pickMany(filter);
        };
        auto task = run(&panel, {u"Arquivos do Zelvora Pro"_s, {u"zip"_s}}, &answer);
        ASSERT_TRUE(spinUntil([&] { return shownFileDialog(); }));
        QFileDialog* dialog = shownFileDialog();
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), opensIn.toStdString())
            << "before picking in " << step.folder;
        const QString folder = root.filePath(QString::fromUtf8(step.folder));
        dialog->setDirectory(folder);
        if (step.file) {
            const QString path = folder + u'/' + QString::fromUtf8(step.file);
            // Typed in the name field, as a user does: the dialog is the
            // run's one, and its field keeps the focus between picks, where
            // Qt's selectFile() writes nothing.
            dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(path);
            QMetaObject::invokeMethod(dialog, "accept");
            ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
            EXPECT_EQ(*answer, QStringList{path});
        } else {
            dialog->reject();
            ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
            EXPECT_EQ(*answer, QStringList{});
        }
        ASSERT_TRUE(spinUntil([&] { return shownFileDialog() == nullptr; }));
        opensIn =
            step.nextOpensIn ? root.filePath(QString::fromUtf8(step.nextOpensIn)) : home.path();
    }
}

const PicksCase picksCases[] = {
    {"second_pick_opens_in_the_first_picks_folder",
     {{"shows", "set.zip", "shows"}, {"shows", "set.zip", "shows"}}},
    {"each_pick_moves_it",
     {{"shows", "set.zip", "shows"},
      {"shows/2024", "set.zip", "shows/2024"},
      {"rehearsals", "set.zip", "rehearsals"},
      {"shows", nullptr, "rehearsals"}}},
    {"closed_without_a_choice_keeps_it",
     {{"rehearsals", "set.zip", "rehearsals"},
      {"shows/2024", nullptr, "rehearsals"},
      {"shows", nullptr, "rehearsals"}}},
    {"nothing_picked_yet_opens_at_home",
     {{"shows", nullptr, nullptr}, {"rehearsals", nullptr, nullptr}}},
};

INSTANTIATE_TEST_SUITE_P(Picks, PickedFolderRun, ::testing::ValuesIn(picksCases), ParamName());

} // namespace
