#pragma once

#include "picked_folder.h"
#include "platform_services.h"

#include <QFileDialog>
#include <QPointer>

class GuardedFileDialog;

// The file-open panel as a window-modal QFileDialog that is open()ed, never
// exec()ed: the event loop keeps running while it shows, and the caller
// awaits the dialog's end.
class QtFileOpenPanel : public FileOpenPanel {
public:
    QtFileOpenPanel() = default;
    ~QtFileOpenPanel() override;

    QCoro::Task<std::optional<QString>> pickOne(const FileFilter& filter) override;
    QCoro::Task<QStringList> pickMany(const FileFilter& filter) override;

    // The name filter for a group: "Label (*.zip *.mp3)".
    static QString nameFilter(const FileFilter& filter);

private:
    QCoro::Task<QStringList> _pick(FileFilter filter, QFileDialog::FileMode mode);

    GuardedFileDialog* _makeDialog(QWidget* window);

    QPointer<QFileDialog> _showing;
    // The one dialog of the run, shown again at each pick.
    QPointer<GuardedFileDialog> _dialog;
    // Where the next dialog of this run opens.
    PickedFolder _folder;
};

// Security-scoped bookmarks exist only on macOS; elsewhere drops carry none,
// so this is never asked. It grants whatever it is given.
class NoBookmarkAccess : public BookmarkAccess {
public:
    QCoro::Task<bool> startAccess(const QByteArray& bookmark) override;
    QCoro::Task<> stopAccess(const QByteArray& bookmark) override;
};

// Registers the native half of the file-open panel and the platform's
// bookmark access.
void registerFileOpenPanel(PlatformServices& services);
