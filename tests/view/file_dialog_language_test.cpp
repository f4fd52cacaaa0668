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
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <cmath>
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

// The file dialog that shows now, found the way a user finds it.
QFileDialog* visibleDialog()
{
    const auto all = QApplication::allWidgets();
    for (QWidget* widget : all)
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// WCAG's relative luminance and contrast ratio.
double luminance(QColor colour)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The dialog's detail view under the application's own default locale
// (en_US) and the system's (C in the tests): type names, sizes and dates
// in Brazilian Portuguese, columns as wide as their titles, a selected row
// legible, and the dialog announced by its title.
class DialogCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        _locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        _translator = installQtTranslation();
    }
    void TearDown() override
    {
        QLocale::setDefault(_locale);
        if (_translator) {
            QCoreApplication::removeTranslator(_translator);
            delete _translator;
        }
    }
    QLocale _locale;
    QTranslator* _translator = nullptr;
};

TEST_F(DialogCells, ReadPortugueseAndLegible)
{
    if (!_translator)
        GTEST_SKIP() << "qt6-translations-l10n is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"Letras"_s));
    const QDateTime modified(QDate(2027, 1, 2), QTime(14, 30));
    const std::pair<const char*, qsizetype> files[] = {{"a.mp3", 3000000}, {"b.wav", 512}};
    for (const auto& [name, size] : files) {
        QFile out(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        out.write(QByteArray(size, '\0'));
        out.flush();
        ASSERT_TRUE(out.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QWidget window;
    window.resize(1100, 800);
    window.show();
    QtFileOpenPanel panel;
    bool done = false;
    auto run = [](QtFileOpenPanel* panel, FileFilter filter, bool* done) -> QCoro::Task<> {
        co_await panel->pickMany(filter);
        *done = true;
    };
    auto task = run(&panel, {u"Arquivos do Zelvora Pro"_s, {u"mp3"_s, u"wav"_s}}, &done);
    ASSERT_TRUE(spinUntil([] { return visibleDialog() != nullptr; }));
    QFileDialog* dialog = visibleDialog();
    dialog->resize(1000, 600);
    dialog->setDirectory(folder.path());
    auto* details = dialog->findChild<QTreeView*>(u"treeView"_s);
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(details->isVisible());
    const auto rowText = [&](int row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells.append(
                details->model()->index(row, column, details->rootIndex()).data().toString());
        return cells.join(u" | "_s).toStdString();
    };
    // The model's thread lists the folder, names each type and sorts.
    const auto rowOf = [&](const QString& name) {
        for (int row = 0; row < details->model()->rowCount(details->rootIndex()); ++row)
            if (details->model()->index(row, 0, details->rootIndex()).data().toString() == name)
                return row;
        return -1;
    };
    ASSERT_TRUE(spinUntil([&] {
        return details->model()->rowCount(details->rootIndex()) == 3 && rowOf(u"b.wav"_s) >= 0 &&
               !details->model()
                    ->index(rowOf(u"b.wav"_s), 2, details->rootIndex())
                    .data()
                    .toString()
                    .isEmpty();
    }));
    EXPECT_EQ(rowText(rowOf(u"Letras"_s)).substr(0, 17), "Letras |  | Pasta");
    EXPECT_EQ(rowText(rowOf(u"a.mp3"_s)), "a.mp3 | 2,86 MiB | Áudio MP3 | 02/01/2027 14:30");
    EXPECT_EQ(rowText(rowOf(u"b.wav"_s)), "b.wav | 512 bytes | Áudio WAV | 02/01/2027 14:30");

    QHeaderView* header = details->header();
    const QFontMetrics metrics(header->font());
    QStringList titles;
    for (int column = 0; column < 4; ++column) {
        const QString title = details->model()->headerData(column, Qt::Horizontal).toString();
        titles.append(title);
        EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(title) + 8)
            << title.toStdString();
    }
    EXPECT_EQ(titles.join(u" | "_s).toStdString(), "Nome | Tamanho | Tipo | Data de modificação");

    // A selected row as it is drawn: its lightest and darkest pixels are
    // the row's ground and its text.
    // Persistent: the model may sort its rows again meanwhile.
    const QPersistentModelIndex chosen =
        details->model()->index(rowOf(u"a.mp3"_s), 0, details->rootIndex());
    details->setCurrentIndex(chosen);
    // The view lays its rows out on a later turn of the loop.
    ASSERT_TRUE(spinUntil([&] { return !details->visualRect(chosen).isEmpty(); }));
    spinFor(std::chrono::milliseconds(100));
    const QRect row = details->visualRect(chosen);
    const QImage image = details->viewport()->grab().toImage();
    const QColor ground = image.pixelColor(row.right() - 2, row.center().y());
    double strongest = 1;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left() + 24; x < row.left() + row.width() / 2; ++x)
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), ground));
    EXPECT_GE(strongest, 4.5) << ground.name().toStdString();

    // A reader walks the detail view as a table: the header row, then one
    // cell per row and column; walked again, it meets the very same cells,
    // none made anew.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(details);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->columnCount(), 4);
    EXPECT_EQ(table->tableInterface()->rowCount(), 3);
    const auto walk = [&] {
        QList<QAccessibleInterface*> cells;
        for (int i = 0; i < table->childCount(); ++i)
            cells.append(table->child(i));
        return cells;
    };
    const QList<QAccessibleInterface*> first = walk();
    ASSERT_EQ(first.size(), 16);
    QStringList heard;
    for (int i = 0; i < 8; ++i)
        heard.append(first[i] ? first[i]->text(QAccessible::Name) : u"(none)"_s);
    EXPECT_EQ(heard.join(u" | "_s).toStdString(),
              "Nome | Tamanho | Tipo | Data de modificação | Letras |  | Pasta | " +
                  first[7]->text(QAccessible::Name).toStdString());
    EXPECT_EQ(first[0]->role(), QAccessible::ColumnHeader);
    const int mp3 = (rowOf(u"a.mp3"_s) + 1) * 4;
    EXPECT_EQ(first[mp3 + 1]->text(QAccessible::Name).toStdString(), "2,86 MiB");
    ASSERT_NE(first[mp3 + 1]->tableCellInterface(), nullptr);
    EXPECT_EQ(first[mp3 + 1]->tableCellInterface()->columnHeaderCells().value(0), first[1]);
    EXPECT_EQ(table->indexOfChild(first[mp3 + 2]), mp3 + 2);
    EXPECT_EQ(walk(), first);

    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(dialog);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), "Selecionar arquivos");
    dialog->reject();
    EXPECT_TRUE(spinUntil([&] { return done; }));
}

} // namespace
