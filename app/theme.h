#pragma once

#include <QColor>
#include <QPalette>

// The application's one colour scheme: dark, derived from a single seed
// colour by tonal palettes in CIE LCh (the tone is L*), in the manner of
// Material 3. The same scheme applies whatever the system's appearance.
struct Theme {
    // ARGB.
    static constexpr QRgb seedColor = 0xFFBEFF00;
    static constexpr QRgb windowBackgroundColor = 0xFF151B20;

    QColor primary;              // tone 80 of the seed's hue and chroma
    QColor onPrimary;            // tone 20
    QColor primaryContainer;     // tone 30
    QColor surface;              // neutral tone 6
    QColor surfaceContainer;     // neutral tone 12: cards
    QColor surfaceContainerHigh; // neutral tone 17
    QColor onSurface;            // neutral tone 90
    QColor onSurfaceVariant;     // neutral-variant tone 80
    QColor outline;              // neutral-variant tone 60
    QColor outlineVariant;       // neutral-variant tone 30
    QColor error;                // tone 80 of a red palette
    QColor success;              // tone 80 of a green palette: a file sent
    QColor windowBackground;     // 0xFF151B20, behind the whole screen

    // The scheme for dark brightness from `seed`.
    static Theme fromSeed(QRgb seed);
    // The application's scheme, made once from seedColor.
    static const Theme& dark();

    // A colour of the seed's hue at `chroma` (CIE LCh C*) and `tone` (L*, 0..100),
    // with chroma reduced until the colour fits in sRGB.
    static QColor tone(double hueDegrees, double chroma, double tone);

    // The Qt palette for this scheme (Fusion style), the same for every
    // colour group, so that nothing follows the system's appearance.
    QPalette palette() const;
};
