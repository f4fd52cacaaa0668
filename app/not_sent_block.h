#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
struct SendPageViewModel;

// The files of the last batch that did not arrive: a summary row with the
// button that sends them again, and their names under it. Shown only once
// a batch has ended with some; a press of the button leaves as retryPressed.
class NotSentBlock : public QWidget {
    Q_OBJECT
public:
    explicit NotSentBlock(QWidget* parent = nullptr);

    void apply(const SendPageViewModel& model);

    // Gives the focus to the retry button when it shows and takes input;
    // false when it does not.
    bool takeFocus();

Q_SIGNALS:
    void retryPressed();

private:
    QLabel* _notSentSummary = nullptr;
    QPushButton* _retryButton = nullptr;
    QListWidget* _notSentList = nullptr;
    // The names the list shows.
    QStringList _shownNotSent;
};
