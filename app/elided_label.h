#pragma once

#include <QLabel>

// A one-line label that shows its whole text when it fits and cuts it with
// an ellipsis at the end otherwise, anew at every resize.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return _fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString _fullText;
};
