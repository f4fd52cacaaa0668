#pragma once

#include "platform_services.h"

#include <QIcon>
#include <QList>
#include <QStringList>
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
// they are made; what the user does leaves as the signals below. Each
// widget carries an object name (its member's, without the underscore), by
// which tests and accessibility tools find it.
class SendPageView : public QWidget {
    Q_OBJECT
public:
    // `dropTarget` makes the drop zone's target; without one the zone takes
    // no drops.
    explicit SendPageView(DropTargetFactory dropTarget = {}, QWidget* parent = nullptr);
    ~SendPageView() override;

    void apply(const SendPageViewModel& model);

    // The platform's drop target on the drop zone, when one is registered.
    DropTarget* dropTarget() const { return _dropTarget.get(); }

Q_SIGNALS:
    void selectPressed();
    void disconnectPressed();
    void cancelPressed();
    void retryPressed();
    // The drop target's reports.
    void dragEntered();
    void dragExited();
    void dropped(const QList<DroppedItem>& items);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _connectControls(const DropTargetFactory& dropTarget);
    void _applyStatus(const SendPageViewModel& model);
    void _applyLog(const SendPageViewModel& model);
    void _applyNotSent(const SendPageViewModel& model);
    void _fitWidth();

    QLabel* _logo = nullptr;
    QLabel* _subtitle = nullptr;

    QFrame* _card = nullptr;
    ElidedLabel* _name = nullptr;
    ElidedLabel* _status = nullptr;
    ElidedLabel* _formats = nullptr;
    QFrame* _dropZone = nullptr;
    QLabel* _dropIcon = nullptr;
    QLabel* _dropText = nullptr;
    QPushButton* _selectButton = nullptr;
    QPushButton* _disconnectButton = nullptr;

    QWidget* _progressBlock = nullptr;
    ElidedLabel* _progressText = nullptr;
    QLabel* _percent = nullptr;
    QPushButton* _cancelButton = nullptr;
    QProgressBar* _progressBar = nullptr;
    QLabel* _figures = nullptr;
    QLabel* _batchLine = nullptr;
    QLabel* _waiting = nullptr;

    QListWidget* _resultList = nullptr;
    QWidget* _notSentBlock = nullptr;
    QLabel* _notSentSummary = nullptr;
    QPushButton* _retryButton = nullptr;
    QListWidget* _notSentList = nullptr;
    QIcon _sentIcon;
    QIcon _notSentIcon;

    QScrollArea* _scroller = nullptr;
    // What apply() last set, so that it restyles only on a change.
    int _highlighted = -1;
    // The lines the result list shows, oldest first.
    QStringList _shownLog;
    QList<bool> _shownSent;
    QStringList _shownNotSent;
    int _failed = -1;
    std::unique_ptr<DropTarget> _dropTarget;
};
