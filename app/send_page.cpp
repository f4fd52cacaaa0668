#include "send_page.h"

#include "send_page_view.h"

#include <QVBoxLayout>

SendPage::SendPage(QWidget* parent, SendPageState::Options options)
    : QWidget(parent), _options(std::move(options))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _state = createState();
    _view = new SendPageView(this);
    layout->addWidget(_view);
    _state->attachView(_view);
    // The state starts before its first build, as a screen's lifecycle has
    // it: the first frame already shows the name and "Preparando a conexão…".
    _state->initState();
    _state->build();
}

SendPage::~SendPage()
{
    _state->dispose();
}

std::shared_ptr<SendPageState> SendPage::createState() const
{
    return SendPageState::create(_options);
}
