#pragma once

#include <QFrame>

class DropZone;
class ElidedLabel;
class QLabel;
class QPushButton;
struct SendPageViewModel;

// The card at the top of the send screen: the computer's name, the status
// line, the destination's formats, the drop zone and the row of buttons.
// apply() writes all of it from the whole model; the buttons' presses
// leave as the signals below, a press of the drop zone as the select
// button's.
class SendPageCard : public QFrame {
    Q_OBJECT
public:
    explicit SendPageCard(QWidget* parent = nullptr);

    void apply(const SendPageViewModel& model);

    // The zone that a drop target takes drops on.
    QWidget* dropZone() const;
    // Gives the focus to the select button when it takes input; false when
    // it does not.
    bool takeFocus();

Q_SIGNALS:
    void selectPressed();
    void disconnectPressed();

private:
    void _applyStatus(const SendPageViewModel& model);

    ElidedLabel* _name = nullptr;
    ElidedLabel* _status = nullptr;
    ElidedLabel* _formats = nullptr;
    DropZone* _dropZone = nullptr;
    QLabel* _dropIcon = nullptr;
    QLabel* _dropText = nullptr;
    QPushButton* _selectButton = nullptr;
    QPushButton* _disconnectButton = nullptr;
    // What apply() last set, so that it restyles only on a change.
    int _highlighted = -1;
    int _failed = -1;
};
