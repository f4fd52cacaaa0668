// The file dialog speaks Portuguese, as a screen reader hears it: its
// buttons read through the accessibility interface, with Qt's catalogue
// installed the way the application installs it at start; without a
// usable catalogue it opens all the same, in English.
#include "file_open_panel.h"
#include "param_name.h"
#include "qt_translation.h"
#include "shown_file_dialog.h"
#include "spin.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The names of every push button under `node`, in the order a reader walks them.
void collectButtons(QAccessibleInterface* node, QStringList& names)
{
    if (!node)
        return;
    if (node->role() == QAccessible::PushButton && !node->state().invisible)
        names.append(node->text(QAccessible::Name));
    for (int i = 0; i < node->childCount(); ++i)
        collectButtons(node->child(i), names);
}

enum class Catalogue { debian, missing, unreadable };

struct LanguageCase {
    const char* label;
    Catalogue catalogue;
    bool installed;
    QString accept;
    QString reject;
};

class DialogLanguage : public ::testing::TestWithParam<LanguageCase> {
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

TEST_P(DialogLanguage, ButtonsReadThroughAccessibility)
{
    const LanguageCase& c = GetParam();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QString path = u"/usr/share/qt6/translations/qtbase_pt_BR.qm"_s;
    if (c.catalogue == Catalogue::debian && !QFile::exists(path))
        GTEST_SKIP() << "qt6-translations-l10n is not installed: no " << path.toStdString();
    if (c.catalogue == Catalogue::missing)
        path = scratch.filePath(u"qtbase_pt_BR.qm"_s);
    if (c.catalogue == Catalogue::unreadable) {
        path = scratch.filePath(u"qtbase_pt_BR.qm"_s);
        QFile junk(path);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a catalogue\n");
    }
    // The catalogue the application loads at start, or one of the test's own.
    _translator =
        c.catalogue == Catalogue::debian ? installQtTranslation() : installQtTranslation(path);
    EXPECT_EQ(_translator != nullptr, c.installed);

    QWidget window;
    window.show();
    QtFileOpenPanel panel;
    bool done = false;
    auto run = [](QtFileOpenPanel* panel, FileFilter filter, bool* done) -> QCoro::Task<> {
        co_await panel->pickMany(filter);
        *done = true;
    };
    auto task = run(&panel, {u"Arquivos do Zelvora Pro"_s, {u"zip"_s}}, &done);
    ASSERT_TRUE(spinUntil([&] { return shownFileDialog(); }));
    QFileDialog* dialog = shownFileDialog();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Selecionar arquivos");

    QStringList buttons;
    collectButtons(QAccessible::queryAccessibleInterface(dialog), buttons);
    EXPECT_TRUE(buttons.contains(c.accept)) << buttons.join(u" | "_s).toStdString();
    EXPECT_TRUE(buttons.contains(c.reject)) << buttons.join(u" | "_s).toStdString();
    dialog->reject();
    EXPECT_TRUE(spinUntil([&] { return done; }));
}

const LanguageCase languageCases[] = {
    {"debian_catalogue", Catalogue::debian, true, u"Abrir"_s, u"Cancelar"_s},
    {"catalogue_missing", Catalogue::missing, false, u"Open"_s, u"Cancel"_s},
    {"catalogue_unreadable", Catalogue::unreadable, false, u"Open"_s, u"Cancel"_s},
};

INSTANTIATE_TEST_SUITE_P(Catalogues, DialogLanguage, ::testing::ValuesIn(languageCases),
                         ParamName());

} // namespace
