/*
 * Shows how far a batch has got, with its texts and flags taken ready-made from the model. The
 * constructor builds a column of name row, bar and three lines of text, and joins the cancel
 * button's click to cancelPressed. apply() first settles whether the block shows, and only for a
 * visible block goes on to rewrite the row, the bar and the lines. A press changes nothing here by
 * itself: the button's label and enabled state wait for the next apply().
 */
#include "progress_block.h"

#include "elided_label.h"
#include "progress_row_layout.h"
#include "send_page_view_model.h"
#include "theme.h"
#include "view_style.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int rowSpacing = 12;
constexpr int lineSpacing = 8;
// The least of the file's name the row keeps beside the cancel button, in
// average characters.
constexpr int nameCharactersAtLeast = 16;

// A line under the bar, which wraps in a narrow window.
QLabel* line(QWidget* parent, const QString& objectName)
{
    QLabel* label = styledLabel(parent, bodySize, Theme::dark().onSurfaceVariant);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

// A label shows `text`, and a screen reader reads it.
void showText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

} // namespace

ProgressBlock::ProgressBlock(QWidget* parent) : QWidget(parent)
{
    const Theme& theme = Theme::dark();
    setObjectName(u"progressBlock"_s);
    setAccessibleName(u"Progresso do envio"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 0);
    column->setSpacing(10);

    auto* row = new ProgressRowLayout(rowSpacing, lineSpacing);
    _progressText = new ElidedLabel(this);
    _progressText->setObjectName(u"progressText"_s);
    // The font must be set before the row's least name width is measured below: with an average
    // character of 8 pixels in this font, that is 8 * 16 = 128 pixels.
    _progressText->setFont(sizedFont(_progressText->font(), bodyLargeSize));
    _progressText->setStyleSheet(u"color: %1;"_s.arg(cssColour(theme.onSurface)));
    _percent = styledLabel(this, bodyLargeSize, theme.primary, QFont::DemiBold);
    _percent->setObjectName(u"percent"_s);
    _cancelButton = styledButton(this, u"Cancelar"_s, false);
    _cancelButton->setObjectName(u"cancelButton"_s);
    row->addWidget(_progressText);
    row->addWidget(_percent);
    row->addWidget(_cancelButton);
    // Beside the button the name keeps at least "3/3 · faixa 3.m…"; a
    // narrower row puts the button under it.
    row->setNameAtLeast(_progressText->fontMetrics().averageCharWidth() * nameCharactersAtLeast);
    // Measured in the label's own font, so it has to follow the styling above.
    row->setPercentAtMost(_percent->fontMetrics().horizontalAdvance(u"100%"_s));
    column->addLayout(row);

    _progressBar = new QProgressBar(this);
    _progressBar->setObjectName(u"progressBar"_s);
    _progressBar->setRange(0, 100);
    _progressBar->setTextVisible(false);
    _progressBar->setFixedHeight(6);
    _progressBar->setAccessibleName(u"Progresso do arquivo"_s);
    // The radius is half the fixed height of 6, which rounds the ends of the bar fully.
    _progressBar->setStyleSheet(
        uR"(QProgressBar { background: %1; border: none; border-radius: 3px; }
            QProgressBar::chunk { background: %2; border-radius: 3px; })"_s.arg(
            cssColour(theme.surfaceContainerHigh), cssColour(theme.primary)));
    column->addWidget(_progressBar);
    _figures = line(this, u"figures"_s);
    _batchLine = line(this, u"batchLine"_s);
    _waiting = line(this, u"waiting"_s);
    column->addWidget(_figures);
    column->addWidget(_batchLine);
    column->addWidget(_waiting);

    connect(_cancelButton, &QPushButton::clicked, this, &ProgressBlock::cancelPressed);
}

bool ProgressBlock::takeFocus()
{
    // The button may still be enabled from the last batch while the block is hidden, so its own
    // flag is not enough.
    if (isHidden() || !_cancelButton->isEnabled())
        return false;
    _cancelButton->setFocus(Qt::OtherFocusReason);
    return true;
}

void ProgressBlock::apply(const SendPageViewModel& model)
{
    setVisible(model.progressVisible);
    // A hidden block keeps the contents of its last visible model until a batch shows it again.
    if (!model.progressVisible)
        return;
    _progressText->setFullText(model.progressText);
    showText(_percent, model.percentText);
    _cancelButton->setText(model.cancelLabel);
    _cancelButton->setAccessibleName(model.cancelLabel);
    _cancelButton->setEnabled(model.cancelEnabled);
    // QProgressBar ignores a value outside its range: a percent of 101 would leave the bar where
    // it stood.
    _progressBar->setValue(model.percent);
    // Figures that are absent and figures that are an empty string both hide the line.
    const bool showFigures = model.figures && !model.figures->isEmpty();
    _figures->setVisible(showFigures);
    if (showFigures)
        showText(_figures, *model.figures);
    _batchLine->setVisible(model.batchLine.has_value());
    if (model.batchLine)
        showText(_batchLine, *model.batchLine);
    // This text is written even while its line is hidden; the two lines above keep their old text
    // then.
    _waiting->setVisible(model.waitingVisible);
    showText(_waiting, model.waitingText);
}
