#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
struct SendPageViewModel;

// The files of the last batch that did not arrive: a summary row with the
// button that sends them again, and their names under it. Under that, apart,
// the files whose reply the user stopped waiting for, which the phone may
// well have: their own summary, a button that sends them anyway, and their
// names. Each part shows only once a batch has ended with some, the block
// while either does; a press of a button leaves as retryPressed or
// retryUnconfirmedPressed.
class NotSentBlock : public QWidget {
    Q_OBJECT
public:
    explicit NotSentBlock(QWidget* parent = nullptr);

    void apply(const SendPageViewModel& model);

    // Gives the focus to the retry button when it shows and takes input;
    // false when it does not. Never to "Enviar mesmo assim": a key pressed
    // on a focus the user did not put there must not make a duplicate.
    bool takeFocus();

Q_SIGNALS:
    void retryPressed();
    void retryUnconfirmedPressed();

private:
    // One part: a summary row with its button, and a list of names.
    struct Part {
        QWidget* widget = nullptr;
        QLabel* summary = nullptr;
        QPushButton* button = nullptr;
        QListWidget* list = nullptr;
        // The names the list shows.
        QStringList shown;
    };

    Part _makePart(const QString& prefix, const QString& listName, const QString& buttonText);
    static void _applyPart(Part& part, const QStringList& names, const QString& summary,
                           bool enabled);

    Part _notSent;
    Part _unconfirmed;
};
