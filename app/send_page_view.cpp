#include "send_page_view.h"

#include "divider_delegate.h"
#include "elided_label.h"
#include "flow_layout.h"
#include "icons.h"
#include "send_page_view_model.h"
#include "theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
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

    _connectControls();
}

SendPageView::~SendPageView() = default;

QString SendPageView::dropZoneStyle(bool highlighted)
{
    const Theme& theme = Theme::dark();
    return u"QFrame#dropZone { background: %1; border: %2px solid %3; border-radius: 14px; }"_s.arg(
        css(highlighted ? theme.primaryContainer : theme.surface), highlighted ? u"2"_s : u"1"_s,
        css(highlighted ? theme.primary : theme.outline));
}

void SendPageView::_connectControls()
{
    connect(selectButton, &QPushButton::clicked, this, &SendPageView::selectPressed);
    connect(disconnectButton, &QPushButton::clicked, this, &SendPageView::disconnectPressed);
    connect(cancelButton, &QPushButton::clicked, this, &SendPageView::cancelPressed);
    if (const DropTargetFactory& factory = PlatformServices::instance().dropTarget) {
        // The target's reports become this view's signals; a report that
        // comes after the view has gone goes nowhere.
        QPointer<SendPageView> self = this;
        DropHandlers handlers;
        handlers.entered = [self] {
            if (self)
                Q_EMIT self->dragEntered();
        };
        handlers.exited = [self] {
            if (self)
                Q_EMIT self->dragExited();
        };
        handlers.dropped = [self](const QList<DroppedItem>& items) {
            if (self)
                Q_EMIT self->dropped(items);
        };
        _dropTarget = factory(dropZone, std::move(handlers));
    }
}

void SendPageView::apply(const SendPageViewModel& model)
{
    // The card.
    name->setText(model.name);
    status->setText(model.status);
    formats->setVisible(model.formats.has_value());
    if (model.formats)
        formats->setText(*model.formats);
    // Qt's label exposes no text interface to assistive technology, only its
    // name and description: the words themselves go in the description.
    name->setAccessibleDescription(name->text());
    status->setAccessibleDescription(status->text());
    formats->setAccessibleDescription(formats->text());

    dropText->setText(model.dropText);
    dropZone->setEnabled(model.dropEnabled);
    dropZone->setAccessibleDescription(dropText->text());
    if (_dropTarget)
        _dropTarget->setEnabled(model.dropEnabled);
    if (_highlighted != int(model.highlighted)) {
        _highlighted = int(model.highlighted);
        dropZone->setStyleSheet(dropZoneStyle(model.highlighted));
    }

    selectButton->setEnabled(model.dropEnabled);
    disconnectButton->setVisible(model.disconnectVisible);
    disconnectButton->setEnabled(model.disconnectEnabled);

    // The progress block.
    progressBlock->setVisible(model.progressVisible);
    if (model.progressVisible) {
        progressText->setFullText(model.progressText);
        percent->setText(model.percentText);
        cancelButton->setText(model.cancelLabel);
        cancelButton->setAccessibleName(model.cancelLabel);
        cancelButton->setEnabled(model.cancelEnabled);
        progressBar->setValue(model.percent);
        waiting->setVisible(model.waitingVisible);
    }

    _applyLog(model.log);
}

// The result list, rebuilt only when its lines changed.
void SendPageView::_applyLog(const QStringList& log)
{
    resultList->setVisible(!log.isEmpty());
    bool same = resultList->count() == log.size();
    for (int i = 0; same && i < log.size(); ++i)
        same = resultList->item(i)->text() == log.at(i);
    if (!same) {
        resultList->clear();
        for (const QString& line : log)
            new QListWidgetItem(line, resultList);
        resultList->scrollToBottom();
    }
}
