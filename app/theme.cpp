/*
 * Turns one seed colour into a complete dark scheme and then into a Qt palette. The seed is taken
 * from sRGB through linear light and XYZ to CIE LCh, where only its hue and chroma are kept; its
 * own lightness is dropped. Each derived colour then names a tone, and the way back to sRGB lowers
 * the chroma until the screen can show it. The helpers work in pairs, so a constant changed in one
 * direction must be changed in the other too.
 */
#include "theme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// D65 white point, as sRGB uses.
constexpr double whiteX = 95.047;
constexpr double whiteY = 100.0;
constexpr double whiteZ = 108.883;

// Takes a channel in 0..1, not 0..255. The two branches meet at the threshold: 0.04045 / 12.92 is
// about 0.00313, the limit that fromLinear() tests.
double toLinear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double fromLinear(double channel)
{
    return channel <= 0.0031308 ? channel * 12.92 : 1.055 * std::pow(channel, 1 / 2.4) - 0.055;
}

// The straight line replaces the cube root near black, where the root is too steep. Both give 6/29
// at t = e, so there is no jump.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16) / 116;
}

double labFInverse(double f)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    // The branch is chosen on the cube because e is a limit on t, not on f.
    const double cube = f * f * f;
    return cube > e ? cube : (116 * f - 16) / k;
}

// Lightness 0..100, chroma from 0 (grey) upwards, and hue in degrees.
struct Lch {
    double l;
    double c;
    double h;
};

// Alpha is ignored. For a grey seed a and b are almost zero, so the hue it yields is only rounding
// noise.
Lch lchOf(QRgb argb)
{
    const double r = toLinear(qRed(argb) / 255.0);
    const double g = toLinear(qGreen(argb) / 255.0);
    const double b = toLinear(qBlue(argb) / 255.0);
    const double x = (0.41233895 * r + 0.35762064 * g + 0.18051042 * b) * 100;
    const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) * 100;
    const double z = (0.01932141 * r + 0.11916382 * g + 0.95034478 * b) * 100;
    const double fx = labF(x / whiteX);
    const double fy = labF(y / whiteY);
    const double fz = labF(z / whiteZ);
    const double l = 116 * fy - 16;
    const double a = 500 * (fx - fy);
    const double bb = 200 * (fy - fz);
    // atan2 gives -180..180 degrees; a negative angle is moved up one turn, so -90 becomes 270.
    double h = std::atan2(bb, a) * 180 / std::numbers::pi;
    if (h < 0)
        h += 360;
    return {l, std::hypot(a, bb), h};
}

// Linear sRGB of an LCh colour; false when it lies outside the sRGB gamut.
bool linearRgbOf(const Lch& lch, double rgb[3])
{
    const double hr = lch.h * std::numbers::pi / 180;
    const double a = lch.c * std::cos(hr);
    const double b = lch.c * std::sin(hr);
    const double fy = (lch.l + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - b / 200;
    // Dividing by 100 undoes the scale of lchOf(), so that white comes out as 1 in each channel.
    const double x = labFInverse(fx) * whiteX / 100;
    const double y = labFInverse(fy) * whiteY / 100;
    const double z = labFInverse(fz) * whiteZ / 100;
    rgb[0] = 3.2413774792388685 * x - 1.5376652402851851 * y - 0.49885366846268053 * z;
    rgb[1] = -0.9691452513005321 * x + 1.8758853451067872 * y + 0.04156585616912061 * z;
    rgb[2] = 0.05562093689691305 * x - 0.20395524564742123 * y + 1.0571799111220335 * z;
    // Rounding can push white or a fully saturated colour just past 0 or 1; without this margin
    // such colours would count as outside.
    constexpr double slack = 1e-4;
    return std::all_of(rgb, rgb + 3, [](double v) { return v >= -slack && v <= 1 + slack; });
}

QColor colourOf(const double linear[3])
{
    // The inner clamp removes what the gamut margin let through, so the rounded result stays in
    // 0..255.
    auto channel = [](double v) {
        return int(std::lround(std::clamp(fromLinear(std::clamp(v, 0.0, 1.0)), 0.0, 1.0) * 255));
    };
    return QColor(channel(linear[0]), channel(linear[1]), channel(linear[2]));
}

// The chroma of each palette, as Material 3's tonal spot scheme picks them.
constexpr double minimumPrimaryChroma = 48;
constexpr double neutralChroma = 4;
constexpr double neutralVariantChroma = 8;
constexpr double errorHue = 25;
constexpr double errorChroma = 84;
// A green far enough from the seed's yellow-green to read as "done", not as
// the brand's colour.
constexpr double successHue = 145;
constexpr double successChroma = 60;

} // namespace

QColor Theme::tone(double hueDegrees, double chroma, double tone)
{
    double rgb[3];
    // Keep hue and tone, and find the largest chroma up to the one asked
    // for that sRGB can show: the palette then stays true to the seed's hue.
    if (linearRgbOf({tone, chroma, hueDegrees}, rgb))
        return colourOf(rgb);
    // Bisection: low is a chroma known to fit, starting from grey, and high is one that does not.
    double low = 0;
    double high = chroma;
    // Forty halvings shrink even a range of 84 to below 1e-10, far finer than an 8-bit channel.
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        if (linearRgbOf({tone, mid, hueDegrees}, rgb))
            low = mid;
        else
            high = mid;
    }
    // rgb holds the last chroma tried, which may have been one that did not fit, so it is computed
    // again from low.
    linearRgbOf({tone, low, hueDegrees}, rgb);
    return colourOf(rgb);
}

Theme Theme::fromSeed(QRgb seed)
{
    const Lch source = lchOf(seed);
    const double hue = source.h;
    // A dull seed is raised to 48; a more vivid one keeps its own chroma, which tone() then
    // reduces as each tone requires.
    const double primaryChroma = std::max(source.c, minimumPrimaryChroma);
    auto primaryTone = [&](double t) { return tone(hue, primaryChroma, t); };
    auto neutral = [&](double t) { return tone(hue, neutralChroma, t); };
    auto neutralVariant = [&](double t) { return tone(hue, neutralVariantChroma, t); };
    auto errorTone = [&](double t) { return tone(errorHue, errorChroma, t); };

    Theme theme;
    theme.primary = primaryTone(80);
    theme.onPrimary = primaryTone(20);
    theme.primaryContainer = primaryTone(30);
    theme.surface = neutral(6);
    theme.surfaceContainer = neutral(12);
    theme.surfaceContainerHigh = neutral(17);
    theme.onSurface = neutral(90);
    theme.onSurfaceVariant = neutralVariant(80);
    theme.outline = neutralVariant(60);
    theme.outlineVariant = neutralVariant(30);
    theme.error = errorTone(80);
    theme.success = tone(successHue, successChroma, 80);
    // This colour is fixed and does not follow the seed.
    theme.windowBackground = QColor::fromRgba(windowBackgroundColor);
    return theme;
}

const Theme& Theme::dark()
{
    // Built on the first call; the reference stays valid until the program's static objects are
    // destroyed.
    static const Theme theme = fromSeed(seedColor);
    return theme;
}

QPalette Theme::palette() const
{
    QPalette p;
    auto set = [&p](QPalette::ColorRole role, const QColor& colour) {
        p.setColor(QPalette::All, role, colour);
    };
    set(QPalette::Window, windowBackground);
    set(QPalette::WindowText, onSurface);
    set(QPalette::Base, surface);
    set(QPalette::AlternateBase, surfaceContainer);
    set(QPalette::Text, onSurface);
    set(QPalette::PlaceholderText, onSurfaceVariant);
    set(QPalette::Button, surfaceContainerHigh);
    set(QPalette::ButtonText, primary);
    set(QPalette::BrightText, onPrimary);
    set(QPalette::Highlight, primary);
    set(QPalette::HighlightedText, onPrimary);
    set(QPalette::ToolTipBase, surfaceContainerHigh);
    set(QPalette::ToolTipText, onSurface);
    set(QPalette::Link, primary);
    set(QPalette::LinkVisited, primary);
    set(QPalette::Light, surfaceContainerHigh);
    set(QPalette::Midlight, surfaceContainer);
    set(QPalette::Mid, outlineVariant);
    set(QPalette::Dark, surface);
    set(QPalette::Shadow, QColor(0, 0, 0));
    // Disabled controls read as dimmed text on the same surfaces.
    QColor dimmed = onSurface;
    dimmed.setAlphaF(0.38f);
    // These must follow the calls above: QPalette::All includes the disabled group and would
    // overwrite them.
    p.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
    return p;
}
