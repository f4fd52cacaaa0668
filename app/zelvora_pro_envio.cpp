#include "zelvora_pro_envio.h"

#include "application_title.h"
#include "send_page.h"
#include "theme.h"

#include <QApplication>
#include <QLocale>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The application's frame is applied before the root's QWidget is made: a
// widget takes the default locale when it is made, so the root and every
// widget under it read en_US with no locale of their own set.
QWidget* framed(QWidget* parent)
{
    ZelvoraProEnvio::applyApplicationFrame();
    return parent;
}

} // namespace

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
    // Fusion keys its cached pixmaps by size and state, and each painted
    // file dialog adds keys of its own: with Qt's 10 MiB the cache grows for
    // a long session before it is full. Our one window needs far less.
    if (QPixmapCache::cacheLimit() > pixmapCacheKiB)
        QPixmapCache::setCacheLimit(pixmapCacheKiB);
}

ZelvoraProEnvio::ZelvoraProEnvio(SendPage::Services services, QWidget* parent)
    : QWidget(framed(parent))
{
    setWindowTitle(title());
    setPalette(Theme::dark().palette());
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _home = new SendPage(std::move(services), this);
    layout->addWidget(_home);
}
