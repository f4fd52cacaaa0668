#pragma once

#include <QWidget>
#include <memory>

class DropTarget;
class ElidedLabel;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// The send screen's widget tree, made once. SendPageState::build() applies
// the whole state to it and attaches the controls to their actions; nothing
// else changes these widgets.
class SendPageView : public QWidget {
    Q_OBJECT
public:
    explicit SendPageView(QWidget* parent = nullptr);
    ~SendPageView() override;

    QLabel* logo = nullptr;
    QLabel* subtitle = nullptr;

    QFrame* card = nullptr;
    QLabel* name = nullptr;
    QLabel* status = nullptr;
    QLabel* formats = nullptr;
    QFrame* dropZone = nullptr;
    QLabel* dropIcon = nullptr;
    QLabel* dropText = nullptr;
    QPushButton* selectButton = nullptr;
    QPushButton* disconnectButton = nullptr;

    QWidget* progressBlock = nullptr;
    ElidedLabel* progressText = nullptr;
    QLabel* percent = nullptr;
    QPushButton* cancelButton = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* waiting = nullptr;

    QListWidget* resultList = nullptr;

    // What build() last applied, so that it restyles only on a change.
    int highlighted = -1;
    // Set once build() has attached the controls to the state's actions.
    bool attached = false;
    // The platform's drop target on the drop zone, when one is registered.
    std::unique_ptr<DropTarget> dropTarget;

    // The style sheet of the drop zone, highlighted or not.
    static QString dropZoneStyle(bool highlighted);
};
