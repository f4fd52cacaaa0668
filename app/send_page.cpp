#include "send_page.h"

#include "send_page_view.h"

#include <QPointer>
#include <QVBoxLayout>

SendPage::SendPage(Services services, QWidget* parent, SendPageState::Options options)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _state = SendPageState::create(std::move(services.state), std::move(options));
    _view = new SendPageView(std::move(services.dropTarget), this);
    layout->addWidget(_view);
    bind(*_view, _state);
    // The state starts before its first build, as a screen's lifecycle has
    // it: the first frame already shows the name and "Preparando a conexão…".
    _state->initState();
    _state->build();
}

SendPage::~SendPage()
{
    _state->dispose();
}

void SendPage::bind(SendPageView& view, const std::shared_ptr<SendPageState>& state)
{
    // The connections hold the state weakly and end with the view; the
    // state reaches the view only while it exists.
    std::weak_ptr<SendPageState> weak = state;
    auto on = [&view, weak](auto signal, void (SendPageState::*action)()) {
        QObject::connect(&view, signal, &view, [weak, action] {
            if (auto self = weak.lock())
                (self.get()->*action)();
        });
    };
    on(&SendPageView::selectPressed, &SendPageState::selectPressed);
    on(&SendPageView::disconnectPressed, &SendPageState::disconnectPressed);
    on(&SendPageView::cancelPressed, &SendPageState::cancelPressed);
    on(&SendPageView::retryPressed, &SendPageState::retryPressed);
    on(&SendPageView::retryUnconfirmedPressed, &SendPageState::retryUnconfirmedPressed);
    on(&SendPageView::dragEntered, &SendPageState::dragEntered);
    on(&SendPageView::dragExited, &SendPageState::dragExited);
    QObject::connect(&view, &SendPageView::dropped, &view, [weak](DroppedItems items) {
        if (auto self = weak.lock())
            self->dropped(std::move(items));
    });
    QPointer<SendPageView> guarded = &view;
    state->attachView([guarded](const SendPageViewModel& model) {
        if (guarded)
            guarded->apply(model);
    });
}
