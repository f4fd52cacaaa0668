#pragma once

#include "send_page_state.h"

#include <QWidget>
#include <memory>

class SendPageView;

// The send screen: the one screen of the application. It holds the state,
// which outlives the widget as long as any of its waits is pending, and the
// view that the state builds.
class SendPage : public QWidget {
    Q_OBJECT
public:
    // What the screen is given: its state's services, and the drop target
    // that its view puts on the drop zone.
    struct Services {
        SendPageState::Services state;
        DropTargetFactory dropTarget;
    };

    explicit SendPage(Services services, QWidget* parent = nullptr,
                      SendPageState::Options options = {});
    // Removing the screen for good disposes its state.
    ~SendPage() override;

    // Joins a view and a state: the view's actions go to the state, and the
    // state's builds are applied to the view while it exists.
    static void bind(SendPageView& view, const std::shared_ptr<SendPageState>& state);

    const std::shared_ptr<SendPageState>& state() const { return _state; }
    SendPageView* view() const { return _view; }

private:
    std::shared_ptr<SendPageState> _state;
    SendPageView* _view = nullptr;
};
