#include "zelvora_pro_envio.h"

#include "application_title.h"
#include "send_page.h"
#include "theme.h"

#include <QApplication>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

QString ZelvoraProEnvio::title()
{
    return applicationTitle();
}

void ZelvoraProEnvio::applyApplicationFrame()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Native styles follow the system's light or dark appearance; Fusion
    // draws only with the palette we give it.
    if (QStyle* fusion = QStyleFactory::create(u"Fusion"_s))
        QApplication::setStyle(fusion);
    QApplication::setPalette(Theme::dark().palette());
    QApplication::setApplicationDisplayName(title());
}

ZelvoraProEnvio::ZelvoraProEnvio(SendPage::Services services, QWidget* parent) : QWidget(parent)
{
    applyApplicationFrame();
    setWindowTitle(title());
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setPalette(Theme::dark().palette());
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _home = new SendPage(std::move(services), this);
    layout->addWidget(_home);
}
