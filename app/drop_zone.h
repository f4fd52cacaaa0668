#pragma once

#include <QFrame>

// The box that files are dropped on, which is also pressed like a button:
// a click, or Enter, Return or Space while it has the focus, asks for the
// file dialog, as a desktop drop zone does. Tab reaches it while it takes
// input; disabled, it takes neither presses nor the focus. The focus shows
// as a ring in the colour of the buttons' own.
class DropZone : public QFrame {
    Q_OBJECT
public:
    explicit DropZone(QWidget* parent = nullptr);

    // Presses the zone as a click would, when it takes input.
    void press();

Q_SIGNALS:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A left button went down inside the zone and is still down.
    bool _down = false;
};
