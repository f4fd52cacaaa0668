#include "file_open_panel.h"

#include "failures.h"
#include "guarded_file_dialog.h"
#include "portuguese_file_columns.h"
#include "portuguese_file_types.h"
#include "scratch_settings.h"
#include "theme.h"
#include "tree_view_accessible.h"

#ifdef Q_OS_MACOS
#include "macos/macos_services.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFuture>
#include <QHeaderView>
#include <QPromise>
#include <QTreeView>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// The dialog's outcome, delivered once: the chosen paths, or a failure when
// the dialog went away without finishing (its window was destroyed).
struct Outcome {
    bool finished = false;
    QStringList paths;
};

#ifndef Q_OS_MACOS
// Qt's dialog speaks Portuguese through its catalogue, but for the cells
// that its file system model writes itself; those are set here, and so is
// what its views need to be read.
void speakPortuguese(QFileDialog* dialog)
{
    // Asked from the model's own thread for as long as any dialog lives:
    // it lives as long as the process.
    static PortugueseFileTypes types;
    dialog->setIconProvider(&types);
    dialog->setProxyModel(new PortugueseFileColumns(dialog));
    // Qt sizes the detail view's columns for English texts ("10/29/81
    // 02:02PM"); here each column is as wide as its title and its cells,
    // and the names take the rest.
    if (auto* details = dialog->findChild<QTreeView*>(u"treeView"_s)) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // A selected row in dark text on the theme's lime, as in the window.
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::All, QPalette::Highlight, Theme::dark().primary);
    palette.setColor(QPalette::All, QPalette::HighlightedText, Theme::dark().onPrimary);
    dialog->setPalette(palette);
}
#endif

} // namespace

QString QtFileOpenPanel::nameFilter(const FileFilter& filter)
{
    QStringList patterns;
    for (const QString& extension : filter.extensions)
        patterns.append(u"*."_s + extension);
    return filter.label + u" ("_s + patterns.join(u' ') + u")"_s;
}

QtFileOpenPanel::~QtFileOpenPanel()
{
    // Later, not now: the panel can go while its window deletes its
    // children, the dialog among them, and a child deleted from under that
    // walk would be deleted twice.
    if (_dialog)
        _dialog->deleteLater();
}

GuardedFileDialog* QtFileOpenPanel::_makeDialog(QWidget* window)
{
    // The dialog would otherwise keep its history and last folder in the
    // user's settings for the next run.
    useScratchSettings();
    // Its detail view is read as a table whose cells are made once.
    TreeViewAccessible::install();
    auto* dialog = new GuardedFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowTitle(u"Selecionar arquivos"_s);
#ifndef Q_OS_MACOS
    // Qt's own dialog, which speaks the application's language (Qt's
    // catalogue is installed at start); a desktop's native one would speak
    // the system's.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    speakPortuguese(dialog);
#endif
    // A screen reader announces the dialog by its title.
    dialog->setAccessibleName(dialog->windowTitle());
    return dialog;
}

QCoro::Task<std::optional<QString>> QtFileOpenPanel::pickOne(const FileFilter& filter)
{
    const QStringList paths = co_await _pick(filter, QFileDialog::ExistingFile);
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return paths.first();
}

QCoro::Task<QStringList> QtFileOpenPanel::pickMany(const FileFilter& filter)
{
    co_return co_await _pick(filter, QFileDialog::ExistingFiles);
}

QCoro::Task<QStringList> QtFileOpenPanel::_pick(FileFilter filter, QFileDialog::FileMode mode)
{
    if (_showing)
        throw std::logic_error("the file-open panel is already showing");
    QWidget* window = QApplication::activeWindow();
    if (!window) {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* candidate : windows) {
            if (candidate->isVisible() && candidate->isWindow()) {
                window = candidate;
                break;
            }
        }
    }
    // One dialog for the run: every dialog that Qt paints leaves its own
    // keys in the pixmap cache, without bound, while one dialog painted
    // again reuses them. It goes with its window, and a pick under another
    // window makes a new one.
    GuardedFileDialog* dialog = _dialog.data();
    // The last dialog can still be the active window as it hides.
    if (dialog && window == dialog)
        window = dialog->parentWidget();
    if (dialog && dialog->parentWidget() != window) {
        delete dialog;
        dialog = nullptr;
    }
    if (!dialog) {
        dialog = _makeDialog(window);
        _dialog = dialog;
    }
    dialog->reset();
    dialog->setFileMode(mode);
    dialog->setNameFilter(nameFilter(filter));
#ifndef Q_OS_MACOS
    // The user's files, not wherever the process happened to start. In the
    // macOS sandbox the home folder is the app's container, so the start
    // folder is left to the system there.
    if (_folder.path().isEmpty())
        dialog->setDirectory(QDir::home());
#endif
    // Later picks of the run open where the last one's files were.
    if (!_folder.path().isEmpty())
        dialog->setDirectory(_folder.path());
    _showing = dialog;

    // The wait is on a future of our own rather than on the dialog, so that
    // the dialog going away with its window cannot strand this coroutine.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    const QMetaObject::Connection finished =
        QObject::connect(dialog, &QFileDialog::finished, dialog, [promise, dialog](int result) {
            Outcome outcome{true, {}};
            if (result == QDialog::Accepted)
                outcome.paths = dialog->picked();
            promise->addResult(outcome);
            promise->finish();
        });
    // The dialog is its own context: destroyed() is delivered while its
    // connections still stand, and nothing is left to tell after that.
    const QMetaObject::Connection destroyed =
        QObject::connect(dialog, &QObject::destroyed, dialog, [promise] {
            if (promise->future().isFinished())
                return;
            promise->addResult(Outcome{});
            promise->finish();
        });
    dialog->open();

    const Outcome outcome = co_await future;
    QObject::disconnect(finished);
    QObject::disconnect(destroyed);
    _showing = nullptr;
    if (!outcome.finished)
        throw IoError(u"The file-open panel was closed with its window."_s);
    _folder.remember(outcome.paths);
    co_return outcome.paths;
}

QCoro::Task<bool> NoBookmarkAccess::startAccess(const QByteArray&)
{
    co_return true;
}

QCoro::Task<> NoBookmarkAccess::stopAccess(const QByteArray&)
{
    co_return;
}

void registerFileOpenPanel(PlatformServices& services)
{
    services.nativeFilePanel = [] { return std::make_shared<QtFileOpenPanel>(); };
#ifdef Q_OS_MACOS
    registerBookmarkAccess(services);
#else
    services.bookmarks = std::make_shared<NoBookmarkAccess>();
#endif
}
