#pragma once

#include "platform_services.h"

#include <QList>
#include <QWidget>
#include <memory>

class NotSentBlock;
class ProgressBlock;
class QScrollArea;
class QVBoxLayout;
class ResultList;
class SendPageCard;
struct SendPageViewModel;

// The send screen's widget tree, made once: the card, the progress block,
// the result list and the block of files not sent, one under the other in
// a centred column that scrolls. apply() sets the whole of what the screen
// shows, and it and the parts it hands the model to are the only code that
// writes to these widgets once they are made; what the user does leaves as
// the signals below. Each widget carries an object name, by which tests and
// accessibility tools find it.
class SendPageView : public QWidget {
    Q_OBJECT
public:
    // `dropTarget` makes the platform's drop target on the drop zone; with
    // none, the zone takes no drops.
    explicit SendPageView(DropTargetFactory dropTarget = {}, QWidget* parent = nullptr);
    ~SendPageView() override;

    void apply(const SendPageViewModel& model);

Q_SIGNALS:
    void selectPressed();
    void disconnectPressed();
    void cancelPressed();
    void retryPressed();
    // "Enviar mesmo assim": the files without the phone's confirmation.
    void retryUnconfirmedPressed();
    // The drop target's reports.
    void dragEntered();
    void dragExited();
    // A drop, with its items to come (DroppedItems).
    void dropped(QFuture<QList<DroppedItem>> items);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* _makeColumn();
    void _connectControls(const DropTargetFactory& dropTarget);
    void _fitWidth();
    void _keepProgressInView();
    void _keepFocus(QWidget* before, bool started, bool ended);
    bool _takesFocus(const QWidget* widget) const;
    void _scrollToProgress();

    QScrollArea* _scroller = nullptr;
    SendPageCard* _card = nullptr;
    ProgressBlock* _progress = nullptr;
    ResultList* _results = nullptr;
    NotSentBlock* _notSent = nullptr;
    std::unique_ptr<DropTarget> _dropTarget;
    // A scroll to the progress block is due on the next turn, once the
    // column's layout and its scroll range have settled.
    bool _progressScrollDue = false;
    // Whether the last model applied showed the progress block.
    bool _progressShown = false;
};
