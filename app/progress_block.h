#pragma once

#include <QWidget>

class ElidedLabel;
class QLabel;
class QProgressBar;
class QPushButton;
struct SendPageViewModel;

// The progress of a batch under the card: the file's place and name, its
// percentage and the cancel button on one row, the bar, and the lines of
// figures, of the batch and of the wait for the phone. Shown only while a
// batch runs; a press of the cancel button leaves as cancelPressed.
class ProgressBlock : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBlock(QWidget* parent = nullptr);

    void apply(const SendPageViewModel& model);

    // Gives the focus to the cancel button when it shows and takes input;
    // false when it does not.
    bool takeFocus();

Q_SIGNALS:
    void cancelPressed();

private:
    ElidedLabel* _progressText = nullptr;
    QLabel* _percent = nullptr;
    QPushButton* _cancelButton = nullptr;
    QProgressBar* _progressBar = nullptr;
    QLabel* _figures = nullptr;
    QLabel* _batchLine = nullptr;
    QLabel* _waiting = nullptr;
};
