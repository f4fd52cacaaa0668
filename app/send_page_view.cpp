#include "send_page_view.h"

#include "detached.h"
#include "divider_delegate.h"
#include "elided_label.h"
#include "flow_layout.h"
#include "icons.h"
#include "platform_services.h"
#include "send_page_state.h"
#include "theme.h"
#include "transfer_host.h"
#include "upload_cancellation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Type sizes in pixels, after the usual type scale: headline medium, title
// large, body large and body medium.
constexpr int headlineSize = 28;
constexpr int titleSize = 22;
constexpr int bodyLargeSize = 16;
constexpr int bodySize = 14;

constexpr int contentMaxWidth = 680;
constexpr int margin = 24;
constexpr int gap = 16;
constexpr int cardPadding = 20;
constexpr int dropIconSize = 48;
constexpr int buttonIconSize = 20;

const QString logoText =
    u"<span style=\"font-style:italic; font-weight:900; color:#f0f3f6\">Zelvora</span>"
    u"<span style=\"font-style:italic; font-weight:900; color:#ff952e\">Pro</span>"_s;

QString css(const QColor& colour)
{
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QColor withAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

QFont sized(QFont font, int pixels, int weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QLabel* label(QWidget* parent, int pixels, const QColor& colour, int weight = QFont::Normal)
{
    auto* widget = new QLabel(parent);
    widget->setTextFormat(Qt::PlainText);
    widget->setFont(sized(widget->font(), pixels, weight));
    widget->setStyleSheet(u"color: %1; background: transparent;"_s.arg(css(colour)));
    return widget;
}

// Filled and outlined buttons in the manner of the theme's components; a
// disabled one reads as dimmed on-surface.
QString buttonStyle(bool filled)
{
    const Theme& theme = Theme::dark();
    const QString disabledText = css(withAlpha(theme.onSurface, 0.38f));
    const QString disabledFill = css(withAlpha(theme.onSurface, 0.12f));
    if (filled) {
        return uR"(QPushButton { background: %1; color: %2; border: none; border-radius: 20px;
                     padding: 0 24px 0 16px; min-height: 40px; font-weight: 600; }
                   QPushButton:hover { background: %3; }
                   QPushButton:pressed { background: %4; }
                   QPushButton:focus { border: 2px solid %7; }
                   QPushButton:disabled { background: %5; color: %6; })"_s.arg(
            css(theme.primary), css(theme.onPrimary), css(theme.primary.lighter(108)),
            css(theme.primary.darker(108)), disabledFill, disabledText, css(theme.onSurface));
    }
    return uR"(QPushButton { background: transparent; color: %1; border: 1px solid %2;
                 border-radius: 20px; padding: 0 24px; min-height: 38px; font-weight: 600; }
               QPushButton:hover { background: %3; }
               QPushButton:pressed { background: %4; }
               QPushButton:focus { border: 2px solid %1; }
               QPushButton:disabled { color: %5; border-color: %6; })"_s.arg(
        css(theme.primary), css(theme.outline), css(withAlpha(theme.primary, 0.08f)),
        css(withAlpha(theme.primary, 0.12f)), disabledText, disabledFill);
}

QPushButton* button(QWidget* parent, const QString& text, bool filled)
{
    auto* widget = new QPushButton(text, parent);
    widget->setFont(sized(widget->font(), bodySize, QFont::DemiBold));
    widget->setStyleSheet(buttonStyle(filled));
    widget->setCursor(Qt::PointingHandCursor);
    widget->setAccessibleName(text);
    // Enter and Return press a focused button, as they do in a dialog, so
    // the screen works from the keyboard alone.
    widget->setAutoDefault(true);
    return widget;
}

} // namespace

SendPageView::SendPageView(QWidget* parent) : QWidget(parent)
{
    const Theme& theme = Theme::dark();
    setObjectName(u"sendPage"_s);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, theme.windowBackground);
    setPalette(background);
    setAccessibleName(u"Envio de arquivos"_s);

    // The column: centred, at most contentMaxWidth wide, full height.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* content = new QWidget(this);
    content->setMaximumWidth(contentMaxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    outer->addStretch(0);
    outer->addWidget(content, 1);
    outer->addStretch(0);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(gap);

    logo = new QLabel(content);
    logo->setTextFormat(Qt::RichText);
    logo->setText(logoText);
    logo->setFont(sized(logo->font(), headlineSize, QFont::Black));
    logo->setAccessibleName(u"ZelvoraPro"_s);
    column->addWidget(logo);

    subtitle = label(content, bodyLargeSize, theme.onSurfaceVariant);
    subtitle->setText(u"Envio de arquivos"_s);
    subtitle->setAccessibleName(subtitle->text());
    column->addWidget(subtitle);
    column->addSpacing(4);

    // The card.
    card = new QFrame(content);
    card->setObjectName(u"card"_s);
    card->setStyleSheet(
        u"QFrame#card { background: %1; border-radius: 16px; }"_s.arg(css(theme.surfaceContainer)));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    cardColumn->setSpacing(10);

    name = label(card, titleSize, theme.onSurface, QFont::Medium);
    status = label(card, bodySize, theme.onSurfaceVariant);
    status->setWordWrap(true);
    formats = label(card, bodySize, theme.primary, QFont::Medium);
    cardColumn->addWidget(name);
    cardColumn->addWidget(status);
    cardColumn->addWidget(formats);
    cardColumn->addSpacing(6);

    dropZone = new QFrame(card);
    dropZone->setObjectName(u"dropZone"_s);
    dropZone->setAccessibleName(u"Área para soltar arquivos"_s);
    dropZone->setMinimumHeight(168);
    auto* zoneColumn = new QVBoxLayout(dropZone);
    zoneColumn->setContentsMargins(gap, 28, gap, 28);
    zoneColumn->setSpacing(12);
    dropIcon = new QLabel(dropZone);
    dropIcon->setAlignment(Qt::AlignCenter);
    dropIcon->setStyleSheet(u"background: transparent; border: none;"_s);
    dropIcon->setPixmap(downloadFileIcon(theme.primary, dropIconSize, devicePixelRatioF()));
    dropIcon->setAccessibleName(u"Arquivo para baixar"_s);
    dropText = label(dropZone, bodyLargeSize, theme.onSurface);
    dropText->setAlignment(Qt::AlignCenter);
    dropText->setWordWrap(true);
    dropText->setStyleSheet(dropText->styleSheet() + u" border: none;"_s);
    zoneColumn->addStretch(1);
    zoneColumn->addWidget(dropIcon);
    zoneColumn->addWidget(dropText);
    zoneColumn->addStretch(1);
    cardColumn->addWidget(dropZone);
    cardColumn->addSpacing(6);

    auto* buttons = new QWidget(card);
    auto* row = new FlowLayout(buttons, 12);
    selectButton = button(buttons, u"Selecionar e enviar arquivos"_s, true);
    selectButton->setIcon(
        uploadFileIcon(theme.onPrimary, withAlpha(theme.onSurface, 0.38f), buttonIconSize));
    selectButton->setIconSize(QSize(buttonIconSize, buttonIconSize));
    disconnectButton = button(buttons, u"Desconectar"_s, false);
    row->addWidget(selectButton);
    row->addWidget(disconnectButton);
    cardColumn->addWidget(buttons);
    column->addWidget(card);

    // The progress block.
    progressBlock = new QWidget(content);
    progressBlock->setAccessibleName(u"Progresso do envio"_s);
    auto* progressColumn = new QVBoxLayout(progressBlock);
    progressColumn->setContentsMargins(4, 4, 4, 0);
    progressColumn->setSpacing(10);
    auto* progressRow = new QHBoxLayout();
    progressRow->setSpacing(12);
    progressText = new ElidedLabel(progressBlock);
    progressText->setFont(sized(progressText->font(), bodyLargeSize));
    progressText->setStyleSheet(u"color: %1;"_s.arg(css(theme.onSurface)));
    progressText->setAccessibleName(u"Arquivo em envio"_s);
    percent = label(progressBlock, bodyLargeSize, theme.primary, QFont::DemiBold);
    percent->setAccessibleName(u"Porcentagem enviada"_s);
    cancelButton = button(progressBlock, u"Cancelar"_s, false);
    progressRow->addWidget(progressText, 1);
    progressRow->addWidget(percent);
    progressRow->addWidget(cancelButton);
    progressColumn->addLayout(progressRow);
    progressBar = new QProgressBar(progressBlock);
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(6);
    progressBar->setAccessibleName(u"Progresso do arquivo"_s);
    progressBar->setStyleSheet(
        uR"(QProgressBar { background: %1; border: none; border-radius: 3px; }
            QProgressBar::chunk { background: %2; border-radius: 3px; })"_s.arg(
            css(theme.surfaceContainerHigh), css(theme.primary)));
    progressColumn->addWidget(progressBar);
    waiting = label(progressBlock, bodySize, theme.onSurfaceVariant);
    waiting->setText(u"Aguardando confirmação do Android."_s);
    waiting->setAccessibleName(waiting->text());
    progressColumn->addWidget(waiting);
    column->addWidget(progressBlock);

    // The result list takes the height that is left.
    resultList = new QListWidget(content);
    resultList->setAccessibleName(u"Resultados do envio"_s);
    resultList->setItemDelegate(new DividerDelegate(theme.outlineVariant, resultList));
    resultList->setSelectionMode(QAbstractItemView::NoSelection);
    resultList->setFocusPolicy(Qt::NoFocus);
    resultList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    resultList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are laid out again at every width, so that long lines rewrap.
    resultList->setResizeMode(QListView::Adjust);
    resultList->setWordWrap(true);
    resultList->setFont(sized(resultList->font(), bodySize));
    resultList->setStyleSheet(
        uR"(QListWidget { background: %1; color: %2; border: none; border-radius: 16px;
                          padding: 4px 0; }
            QScrollBar:vertical { background: transparent; width: 8px; margin: 8px 2px; }
            QScrollBar::handle:vertical { background: %3; border-radius: 2px; min-height: 24px; }
            QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
            QScrollBar::add-page, QScrollBar::sub-page { background: transparent; })"_s.arg(
            css(theme.surfaceContainer), css(theme.onSurface), css(theme.outlineVariant)));
    column->addWidget(resultList, 1);
    column->addStretch(0);

    name->setAccessibleName(u"Nome do computador"_s);
    status->setAccessibleName(u"Estado da conexão"_s);
    formats->setAccessibleName(u"Formatos aceitos"_s);
    dropText->setAccessibleName(u"Instrução da área de soltar"_s);
    logo->setAccessibleDescription(u"Zelvora Pro"_s);
}

SendPageView::~SendPageView() = default;

QString SendPageView::dropZoneStyle(bool highlighted)
{
    const Theme& theme = Theme::dark();
    return u"QFrame#dropZone { background: %1; border: %2px solid %3; border-radius: 14px; }"_s.arg(
        css(highlighted ? theme.primaryContainer : theme.surface), highlighted ? u"2"_s : u"1"_s,
        css(highlighted ? theme.primary : theme.outline));
}

namespace {

// Attaches the view's controls to the state's actions, once. The actions
// hold the state weakly: a click that arrives after the screen has gone
// does nothing. Each action tests its control's enabling rule again, since
// a click may already be queued when a state change disables the control
// and its redraw has not run yet.
void attach(SendPageView& view, const std::shared_ptr<SendPageState>& state)
{
    std::weak_ptr<SendPageState> weak = state;
    QObject::connect(view.selectButton, &QPushButton::clicked, &view, [weak] {
        if (auto self = weak.lock(); self && self->alive())
            launchDetached(self->_selectFiles());
    });
    QObject::connect(view.disconnectButton, &QPushButton::clicked, &view, [weak] {
        if (auto self = weak.lock(); self && self->alive() && !self->batchRunning())
            self->_host->disconnect();
    });
    QObject::connect(view.cancelButton, &QPushButton::clicked, &view, [weak] {
        if (auto self = weak.lock(); self && self->alive() && self->cancelAllowed())
            self->_cancelUpload();
    });
    if (const DropTargetFactory& factory = PlatformServices::instance().dropTarget) {
        DropHandlers handlers;
        handlers.entered = [weak] {
            if (auto self = weak.lock(); self && self->alive())
                self->dragEntered();
        };
        handlers.exited = [weak] {
            if (auto self = weak.lock(); self && self->alive())
                self->dragExited();
        };
        handlers.dropped = [weak](const QList<DroppedItem>& items) {
            if (auto self = weak.lock(); self && self->alive())
                self->_dropFiles(items);
        };
        view.dropTarget = factory(view.dropZone, std::move(handlers));
    }
    view.attached = true;
}

QString statusText(const SendPageState& state)
{
    const auto& destination = state._host ? state._host->destination() : nullptr;
    const auto device = state._host ? state._host->device() : std::nullopt;
    if (state._error)
        return *state._error;
    if (destination)
        return destination->device + u"  →  "_s + destination->name;
    if (device)
        return u"Conectado a "_s + *device + u". Abra uma biblioteca no Android."_s;
    if (state._announced)
        return u"No Android, toque em Importar pelo aplicativo e selecione "_s + state._name +
               u"."_s;
    return u"Preparando a conexão…"_s;
}

} // namespace

void SendPageState::build()
{
    if (!_view)
        return;
    ++_builds;
    SendPageView& view = *_view;
    if (!view.attached)
        attach(view, shared_from_this());

    const auto& destination = _host ? _host->destination() : nullptr;
    const bool hasDevice = _host && _host->device().has_value();
    const bool running = batchRunning();
    const bool drops = dropAllowed();

    // The card.
    view.name->setText(_name);
    view.status->setText(statusText(*this));
    view.formats->setVisible(destination != nullptr);
    if (destination)
        view.formats->setText(destination->formats() + u" • Até "_s + destination->sizeLimit() +
                              u" por arquivo"_s);
    // Qt's label exposes no text interface to assistive technology, only its
    // name and description: the words themselves go in the description.
    view.name->setAccessibleDescription(view.name->text());
    view.status->setAccessibleDescription(view.status->text());
    view.formats->setAccessibleDescription(view.formats->text());

    if (drops)
        view.dropText->setText(u"Arraste e solte os arquivos aqui para enviar"_s);
    else if (running)
        view.dropText->setText(u"Envio em andamento"_s);
    else
        view.dropText->setText(u"Conecte um destino para soltar arquivos"_s);
    view.dropZone->setEnabled(drops);
    view.dropZone->setAccessibleDescription(view.dropText->text());
    if (view.dropTarget)
        view.dropTarget->setEnabled(drops);
    if (view.highlighted != int(_dragging)) {
        view.highlighted = int(_dragging);
        view.dropZone->setStyleSheet(SendPageView::dropZoneStyle(_dragging));
    }

    view.selectButton->setEnabled(drops);
    view.disconnectButton->setVisible(hasDevice);
    view.disconnectButton->setEnabled(hasDevice && !running);

    // The progress block.
    view.progressBlock->setVisible(running);
    if (running) {
        view.progressText->setFullText(QString::number(_currentIndex) + u"/"_s +
                                       QString::number(_totalFiles) + u" · "_s + _currentFile);
        view.percent->setText(QString::number(_percent) + u"%"_s);
        const QString cancelLabel = _percent == 100 && _currentIndex < _totalFiles
                                        ? u"Cancelar restantes"_s
                                        : u"Cancelar"_s;
        view.cancelButton->setText(cancelLabel);
        view.cancelButton->setAccessibleName(cancelLabel);
        view.cancelButton->setEnabled(cancelAllowed());
        view.progressBar->setValue(int(_percent));
        view.waiting->setVisible(_percent == 100);
    }

    // The result list, rebuilt only when its lines changed.
    view.resultList->setVisible(!_log.isEmpty());
    bool same = view.resultList->count() == _log.size();
    for (int i = 0; same && i < _log.size(); ++i)
        same = view.resultList->item(i)->text() == _log.at(i);
    if (!same) {
        view.resultList->clear();
        for (const QString& line : _log)
            new QListWidgetItem(line, view.resultList);
        view.resultList->scrollToBottom();
    }
}
