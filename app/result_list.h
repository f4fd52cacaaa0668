#pragma once

#include "line_mark.h"

#include <QIcon>
#include <QList>
#include <QListWidget>
#include <QStringList>

// The result lines of the batch, oldest first, each row marked sent, not
// sent or without the phone's confirmation; it follows the newest line and scrolls within itself.
// Hidden while there are none.
class ResultList : public QListWidget {
    Q_OBJECT
public:
    explicit ResultList(QWidget* parent = nullptr);

    // `marks` holds each line's mark; a line without one is marked not sent.
    void apply(const QStringList& log, const QList<LineMark>& marks);

    void doItemsLayout() override;

private:
    bool _measureAtWidth();
    void _measureFrom(int row);

    QIcon _sentIcon;
    QIcon _notSentIcon;
    QIcon _unconfirmedIcon;
    // The lines shown, oldest first, and their marks.
    QStringList _shownLog;
    QList<LineMark> _shownMarks;
    // Whether every row is one line high at _measuredWidth, the viewport's
    // width when the rows were last measured.
    bool _oneLine = true;
    int _measuredWidth = -1;
};
