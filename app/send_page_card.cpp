#include "send_page_card.h"

#include "drop_zone.h"
#include "elided_label.h"
#include "flow_layout.h"
#include "icons.h"
#include "send_page_view_model.h"
#include "theme.h"
#include "view_style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int padding = 20;
constexpr int zonePadding = 16;
constexpr int dropIconSize = 48;
constexpr int buttonIconSize = 20;
// The formats line wraps onto at most this many lines; a longer list of
// extensions is cut, and the size limit after it stays.
constexpr int formatsLines = 3;

// The drop zone, highlighted while a drag hovers over it.
QString dropZoneStyle(bool highlighted)
{
    const Theme& theme = Theme::dark();
    return u"QFrame#dropZone { background: %1; border: %2px solid %3; border-radius: 14px; }"_s.arg(
        cssColour(highlighted ? theme.primaryContainer : theme.surface),
        highlighted ? u"2"_s : u"1"_s, cssColour(highlighted ? theme.primary : theme.outline));
}

} // namespace

SendPageCard::SendPageCard(QWidget* parent) : QFrame(parent)
{
    const Theme& theme = Theme::dark();
    setObjectName(u"card"_s);
    setStyleSheet(u"QFrame#card { background: %1; border-radius: 16px; }"_s.arg(
        cssColour(theme.surfaceContainer)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(10);

    _name = new ElidedLabel(this);
    _name->setObjectName(u"name"_s);
    _name->setFont(sizedFont(_name->font(), titleSize, QFont::Medium));
    _name->setStyleSheet(u"color: %1;"_s.arg(cssColour(theme.onSurface)));
    _status = new ElidedLabel(this);
    _status->setObjectName(u"status"_s);
    _status->setFont(sizedFont(_status->font(), bodySize));
    _formats = new ElidedLabel(this);
    _formats->setObjectName(u"formats"_s);
    _formats->setFont(sizedFont(_formats->font(), bodySize, QFont::Medium));
    _formats->setStyleSheet(u"color: %1;"_s.arg(cssColour(theme.primary)));
    _formats->setMaximumLines(formatsLines);
    column->addWidget(_name);
    column->addWidget(_status);
    column->addWidget(_formats);
    column->addSpacing(6);

    _dropZone = new DropZone(this);
    _dropZone->setObjectName(u"dropZone"_s);
    _dropZone->setAccessibleName(u"Área para soltar arquivos"_s);
    auto* zoneColumn = new QVBoxLayout(_dropZone);
    zoneColumn->setContentsMargins(zonePadding, 20, zonePadding, 20);
    zoneColumn->setSpacing(10);
    _dropIcon = new QLabel(_dropZone);
    _dropIcon->setObjectName(u"dropIcon"_s);
    _dropIcon->setAlignment(Qt::AlignCenter);
    _dropIcon->setStyleSheet(u"background: transparent; border: none;"_s);
    _dropIcon->setPixmap(downloadFileIcon(theme.primary, dropIconSize, devicePixelRatioF()));
    // Decoration: the instruction under it says it all.
    _dropIcon->setAccessibleName(QString());
    _dropText = styledLabel(_dropZone, bodyLargeSize, theme.onSurface);
    _dropText->setObjectName(u"dropText"_s);
    _dropText->setAlignment(Qt::AlignCenter);
    _dropText->setWordWrap(true);
    _dropText->setStyleSheet(_dropText->styleSheet() + u" border: none;"_s);
    zoneColumn->addStretch(1);
    zoneColumn->addWidget(_dropIcon);
    zoneColumn->addWidget(_dropText);
    zoneColumn->addStretch(1);
    column->addWidget(_dropZone);
    column->addSpacing(6);

    auto* buttons = new QWidget(this);
    auto* row = new FlowLayout(buttons, 12);
    _selectButton = styledButton(buttons, u"Selecionar e enviar arquivos"_s, true);
    _selectButton->setObjectName(u"selectButton"_s);
    _selectButton->setIcon(
        uploadFileIcon(theme.onPrimary, withAlpha(theme.onSurface, 0.38f), buttonIconSize));
    _selectButton->setIconSize(QSize(buttonIconSize, buttonIconSize));
    _disconnectButton = styledButton(buttons, u"Desconectar"_s, false);
    _disconnectButton->setObjectName(u"disconnectButton"_s);
    row->addWidget(_selectButton);
    row->addWidget(_disconnectButton);
    column->addWidget(buttons);

    connect(_selectButton, &QPushButton::clicked, this, &SendPageCard::selectPressed);
    // The zone opens the file dialog as the button does; both take input
    // only while a drop is allowed.
    connect(_dropZone, &DropZone::pressed, this, &SendPageCard::selectPressed);
    connect(_disconnectButton, &QPushButton::clicked, this, &SendPageCard::disconnectPressed);
}

QWidget* SendPageCard::dropZone() const
{
    return _dropZone;
}

bool SendPageCard::takeFocus()
{
    if (!_selectButton->isEnabled())
        return false;
    _selectButton->setFocus(Qt::OtherFocusReason);
    return true;
}

// Every label's accessible name is the text it shows in full, so that a
// screen reader reads what a sighted user reads.
void SendPageCard::apply(const SendPageViewModel& model)
{
    _name->setFullText(model.name);
    _applyStatus(model);
    _formats->setVisible(model.formats.has_value());
    if (model.formats) {
        // The size limit after the extensions is what a long list must not hide.
        const qsizetype limit = model.formats->lastIndexOf(u" • "_s);
        _formats->setFullText(*model.formats, limit < 0 ? 0 : model.formats->size() - limit);
    }

    _dropText->setText(model.dropText);
    _dropText->setAccessibleName(model.dropText);
    _dropZone->setEnabled(model.dropEnabled);
    _dropZone->setAccessibleDescription(model.dropText);
    if (_highlighted != int(model.highlighted)) {
        _highlighted = int(model.highlighted);
        _dropZone->setStyleSheet(dropZoneStyle(model.highlighted));
    }

    _selectButton->setEnabled(model.dropEnabled);
    _disconnectButton->setVisible(model.disconnectVisible);
    _disconnectButton->setEnabled(model.disconnectEnabled);
}

// The status wraps when it is ours to word; a line that carries the phone's
// names sits on one line, cut in the middle when a name is too long, so that
// both its start and its end stay in sight. The start-up failure reads as an
// error, to the eye and to a screen reader.
void SendPageCard::_applyStatus(const SendPageViewModel& model)
{
    const bool fromPhone = !model.failed && model.disconnectVisible;
    _status->setMaximumLines(fromPhone ? 1 : 0);
    _status->setElideMode(Qt::ElideMiddle);
    _status->setFullText(model.status);
    _status->setAlert(model.failed);
    if (_failed != int(model.failed)) {
        _failed = int(model.failed);
        const Theme& theme = Theme::dark();
        _status->setStyleSheet(model.failed
                                   ? u"color: %1; font-weight: 600;"_s.arg(cssColour(theme.error))
                                   : u"color: %1;"_s.arg(cssColour(theme.onSurfaceVariant)));
    }
}
