#include "guarded_file_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>

using namespace Qt::Literals::StringLiterals;

namespace {

// The object names that Qt's dialog gives its name field and its two views
// of the folder (they share one selection).
const QString nameFieldName = u"fileNameEdit"_s;
const QString listViewName = u"listView"_s;

QString absoluteName(const QDir& folder, const QString& name)
{
    if (name == u"~"_s || name.startsWith(u"~/"_s))
        return QDir::cleanPath(QDir::homePath() + name.mid(1));
    return QDir::cleanPath(folder.absoluteFilePath(name));
}

} // namespace

GuardedFileDialog::GuardedFileDialog(QWidget* parent) : QFileDialog(parent) {}

QStringList GuardedFileDialog::typedNames(const QString& text)
{
    if (!text.contains(u'"'))
        return text.isEmpty() ? QStringList{} : QStringList{text};
    // "a" "b": the pieces between the quotes are names. A name clicked
    // alone stands in the field unquoted, and a name typed after it is
    // quoted: a.mp3 "b.mp3". Qt's dialog reads the quoted ones only.
    const QStringList pieces = text.split(u'"');
    QStringList names;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString name = i % 2 == 1 ? pieces.at(i) : pieces.at(i).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

void GuardedFileDialog::reset()
{
    _picked.clear();
    if (_message)
        _message->close();
    if (auto* field = findChild<QLineEdit*>(nameFieldName))
        field->clear();
    if (auto* view = findChild<QAbstractItemView*>(listViewName); view && view->selectionModel())
        view->selectionModel()->clear();
}

void GuardedFileDialog::accept()
{
    auto* field = findChild<QLineEdit*>(nameFieldName);
    const QStringList typed = field ? typedNames(field->text()) : QStringList{};
    const QStringList answer = selectedFiles();
    const bool picksFiles = fileMode() == ExistingFile || fileMode() == ExistingFiles;
    // Nothing typed (a folder's row chosen, say), or another kind of pick:
    // Qt's own answer, which opens a chosen folder instead of answering.
    if (typed.isEmpty() || !picksFiles) {
        _picked = answer;
        QFileDialog::accept();
        return;
    }
    const QDir folder = directory();
    QStringList paths;
    for (const QString& name : typed)
        if (const QString path = absoluteName(folder, name); !paths.contains(path))
            paths.append(path);
    if (fileMode() == ExistingFile && paths.size() > 1) {
        _tell(u"Selecione apenas um arquivo."_s);
        return;
    }
    // A name that stands for a row of the listing was there as the folder
    // was listed; any other is looked up now, as Qt's own accept would.
    QStringList listed;
    if (auto* view = findChild<QAbstractItemView*>(listViewName); view && view->selectionModel()) {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        for (const QModelIndex& row : rows)
            listed.append(QDir::cleanPath(row.data(QFileSystemModel::FilePathRole).toString()));
    }
    for (const QString& path : std::as_const(paths)) {
        if (listed.contains(path))
            continue;
        const QFileInfo info(path);
        if (info.isDir()) {
            _picked = answer;
            QFileDialog::accept();
            return;
        }
        if (!info.exists()) {
            // Qt's own words, from its catalogue.
            _tell(QFileDialog::tr("%1\nFile not found.\nPlease verify the "
                                  "correct file name was given.")
                      .arg(info.fileName()));
            return;
        }
    }
    _picked = paths;
    // Past Qt's accept, which would answer with its own subset.
    QDialog::accept();
}

void GuardedFileDialog::done(int result)
{
    // The one popup that can show over the dialog; asking the completer for
    // its list would make one where none was shown.
    if (auto* list = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget()))
        list->hide();
    QFileDialog::done(result);
}

void GuardedFileDialog::_tell(const QString& text)
{
    if (_message)
        _message->close();
    auto* message =
        new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->setWindowModality(Qt::WindowModal);
    _message = message;
    message->open();
}
