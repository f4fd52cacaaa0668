#pragma once

#include <QIdentityProxyModel>
#include <QLocale>

// The file dialog's size and date columns as Brazilian Portuguese writes
// them ("2,86 MiB", "02/01/2027 14:30"), whatever the system's locale: Qt's
// file system model writes them in the system's locale, which under C.UTF-8
// reads "2.86 MiB" and "2 Jan 2027". Only these cells are formatted here,
// with a locale of their own; the application's default locale stays as it
// is for everything else. Sorting is the source model's, by the values.
class PortugueseFileColumns : public QIdentityProxyModel {
public:
    explicit PortugueseFileColumns(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QLocale _locale;
};
