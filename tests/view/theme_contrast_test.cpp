// Every colour the screen writes text in, against each background it is
// written on, reads at a contrast of at least 4.5:1 (WCAG's level AA for
// body text).
#include "param_name.h"
#include "theme.h"

#include <QColor>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// WCAG 2's relative luminance of an sRGB colour.
double luminance(const QColor& colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
           0.0722 * linear(colour.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Pair {
    QColor Theme::*text;
    QColor Theme::*background;
};

// Where the view writes each text colour.
const Labelled<Pair> pairs[] = {
    // The name, the drop zone's text, the file row and the result lines.
    {"onSurface on surfaceContainer", {&Theme::onSurface, &Theme::surfaceContainer}},
    {"onSurface on surface", {&Theme::onSurface, &Theme::surface}},
    {"onSurface on primaryContainer", {&Theme::onSurface, &Theme::primaryContainer}},
    {"onSurface on windowBackground", {&Theme::onSurface, &Theme::windowBackground}},
    // The status, the subtitle, the figures and the waiting line.
    {"onSurfaceVariant on surfaceContainer", {&Theme::onSurfaceVariant, &Theme::surfaceContainer}},
    {"onSurfaceVariant on windowBackground", {&Theme::onSurfaceVariant, &Theme::windowBackground}},
    // The formats line, the outlined buttons' labels and the percentage.
    {"primary on surfaceContainer", {&Theme::primary, &Theme::surfaceContainer}},
    {"primary on windowBackground", {&Theme::primary, &Theme::windowBackground}},
    // The select button's label.
    {"onPrimary on primary", {&Theme::onPrimary, &Theme::primary}},
    // The start-up failure in the status line.
    {"error on surfaceContainer", {&Theme::error, &Theme::surfaceContainer}},
    // The result lines' marks: a sent file's tick, every other line's cross.
    {"success on surfaceContainer", {&Theme::success, &Theme::surfaceContainer}},
};

class TextContrast : public testing::TestWithParam<Labelled<Pair>> {};

TEST_P(TextContrast, AtLeastAA)
{
    const Theme& theme = Theme::dark();
    const Pair& pair = GetParam().is;
    EXPECT_GE(contrast(theme.*pair.text, theme.*pair.background), 4.5)
        << (theme.*pair.text).name().toStdString() << " on "
        << (theme.*pair.background).name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Theme, TextContrast, testing::ValuesIn(pairs), ParamName());

// The logo's two fixed colours on the window's background.
TEST(TextContrast, LogoOnTheWindow)
{
    const QColor window = QColor::fromRgb(0x151B20);
    EXPECT_GE(contrast(QColor::fromRgb(0xF0F3F6), window), 4.5);
    EXPECT_GE(contrast(QColor::fromRgb(0xFF952E), window), 4.5);
}

// The formula itself, on the pairs WCAG's own examples give.
TEST(TextContrast, FormulaReadsKnownPairs)
{
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(QColor::fromRgb(0x777777), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrast(Qt::white, Qt::white), 1.0, 1e-9);
}

} // namespace
