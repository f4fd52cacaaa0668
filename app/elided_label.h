#pragma once

#include <QLabel>

// A label that always has its whole text to give, however little of it fits:
// shown in full when it fits, cut with an ellipsis otherwise, anew at every
// resize. The full text is its tooltip and its accessible name, so a screen
// reader and a pointer both reach what the cut hides.
//
// With one line (the default) the text is cut where the elide mode says.
// With more lines it wraps; a text that needs more than that many lines is
// cut before its last `keptEnd` characters, which always stay in sight.
// With no limit (0) it wraps like a plain label and is never cut.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text, qsizetype keptEnd = 0);
    const QString& fullText() const { return _fullText; }

    void setMaximumLines(int lines);
    void setElideMode(Qt::TextElideMode mode);

    // Marks the text as an alert, such as a failure the user must notice;
    // assistive technology reads it in that role.
    void setAlert(bool alert);
    bool alert() const { return _alert; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _elide();
    QString _cutToLines(int width) const;
    int _linesAt(const QString& text, int width) const;

    QString _fullText;
    qsizetype _keptEnd = 0;
    int _maximumLines = 1;
    Qt::TextElideMode _mode = Qt::ElideRight;
    bool _alert = false;
};
