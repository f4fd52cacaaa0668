#include "send_page_view.h"

#include "send_page_state.h"

#include "transfer_host.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

SendPageView::SendPageView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    name = new QLabel(this);
    status = new QLabel(this);
    layout->addWidget(name);
    layout->addWidget(status);
    layout->addStretch();
}

void SendPageState::build()
{
    if (!_view)
        return;
    ++_builds;
    _view->name->setText(_name);
    QString text;
    if (_error)
        text = *_error;
    else if (_host && _host->destination())
        text = _host->destination()->device + u"  →  "_s + _host->destination()->name;
    else if (_host && _host->device())
        text = u"Conectado a "_s + *_host->device() + u". Abra uma biblioteca no Android."_s;
    else if (_announced)
        text = u"No Android, toque em Importar pelo aplicativo e selecione "_s + _name + u"."_s;
    else
        text = u"Preparando a conexão…"_s;
    _view->status->setText(text);
}
