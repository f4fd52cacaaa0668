#pragma once

#include <QIcon>
#include <QList>
#include <QListWidget>
#include <QStringList>

// The result lines of the batch, oldest first, each row marked sent or not
// sent; it follows the newest line and scrolls within itself. Hidden while
// there are none.
class ResultList : public QListWidget {
    Q_OBJECT
public:
    explicit ResultList(QWidget* parent = nullptr);

    // `sent` flags the lines that report a file the phone took; a line
    // without a flag reports none.
    void apply(const QStringList& log, const QList<bool>& sent);

    void doItemsLayout() override;

private:
    bool _measureAtWidth();
    void _measureFrom(int row);

    QIcon _sentIcon;
    QIcon _notSentIcon;
    // The lines shown, oldest first, and their flags.
    QStringList _shownLog;
    QList<bool> _shownSent;
    // Whether every row is one line high at _measuredWidth, the viewport's
    // width when the rows were last measured.
    bool _oneLine = true;
    int _measuredWidth = -1;
};
