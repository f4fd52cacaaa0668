#pragma once

#include "platform_services.h"

#include <QList>
#include <QWidget>
#include <memory>

class ElidedLabel;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
struct SendPageViewModel;

// The send screen's widget tree, made once. apply() sets the whole of what
// the screen shows, and is the only code that writes to these widgets once
// they are made; what the user does leaves as the signals below.
class SendPageView : public QWidget {
    Q_OBJECT
public:
    explicit SendPageView(QWidget* parent = nullptr);
    ~SendPageView() override;

    void apply(const SendPageViewModel& model);

    // The platform's drop target on the drop zone, when one is registered.
    DropTarget* dropTarget() const { return _dropTarget.get(); }

    // The style sheet of the drop zone, highlighted or not.
    static QString dropZoneStyle(bool highlighted);

    QLabel* logo = nullptr;
    QLabel* subtitle = nullptr;

    QFrame* card = nullptr;
    ElidedLabel* name = nullptr;
    ElidedLabel* status = nullptr;
    ElidedLabel* formats = nullptr;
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
    QLabel* figures = nullptr;
    QLabel* waiting = nullptr;

    QListWidget* resultList = nullptr;

Q_SIGNALS:
    void selectPressed();
    void disconnectPressed();
    void cancelPressed();
    // The drop target's reports.
    void dragEntered();
    void dragExited();
    void dropped(const QList<DroppedItem>& items);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _connectControls();
    void _applyStatus(const SendPageViewModel& model);
    void _applyLog(const QStringList& log);
    void _fitWidth();

    QScrollArea* _scroller = nullptr;
    // What apply() last set, so that it restyles only on a change.
    int _highlighted = -1;
    int _failed = -1;
    std::unique_ptr<DropTarget> _dropTarget;
};
