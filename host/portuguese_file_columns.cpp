/*
 * Sits between the file system model and its view and rewrites the text of two columns, passing
 * other cells and roles through.
 */
#include "portuguese_file_columns.h"

#include <QDateTime>
#include <QFileSystemModel>

namespace {

// The columns of Qt's file system model.
constexpr int sizeColumn = 1;
constexpr int modifiedColumn = 3;

} // namespace

PortugueseFileColumns::PortugueseFileColumns(QObject* parent)
    : QIdentityProxyModel(parent), _locale(QLocale::Portuguese, QLocale::Brazil)
{
}

QVariant PortugueseFileColumns::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    const bool formatted = index.column() == sizeColumn || index.column() == modifiedColumn;
    // Size and date are read through QFileSystemModel's own calls, so with another source model
    // the base class answers.
    if (!files || !formatted || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QIdentityProxyModel::data(index, role);
    // The incoming index belongs to this proxy; the file model's calls need one of its own.
    const QModelIndex source = mapToSource(index);
    if (index.column() == sizeColumn)
        // A folder has no size to show.
        return files->isDir(source) ? QString() : _locale.formattedDataSize(files->size(source));
    return _locale.toString(files->lastModified(source), QLocale::ShortFormat);
}
