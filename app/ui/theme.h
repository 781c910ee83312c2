#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace brovana::ui {

inline constexpr QRgb seedColor = 0xFFE85719;
inline constexpr QRgb surfaceColor = 0xFFF7F7FA;
inline constexpr QRgb inputBorderColor = 0xFFEAE8EE;

// Tones of one hue: tone 0 is black, 100 white, the hue and saturation come from a key colour.
class TonalPalette {
public:
    TonalPalette(QColor key, double saturationFactor);
    QColor tone(int tone) const;

private:
    double m_hue;
    double m_saturation;
};

// The roles every screen paints with, generated from one seed colour.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor surface;
    QColor surfaceBright;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor inputBorder;
    QColor error;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor warningContainer;
    QColor warningBorder;

    static ColorScheme fromSeed(QColor seed, QColor surface);
    // The scheme of Brovana: seed 0xFFE85719 on surface 0xFFF7F7FA.
    static ColorScheme brovana();
};

// The application's style sheet: outlined inputs (1-pixel inputBorder), filled, tonal, outlined
// and text buttons (property "variant"), cards and sheets (property "surface").
QString styleSheet(const ColorScheme& scheme);

// Palette, font and style sheet on a root view; every child follows.
void applyTheme(QWidget* root, const ColorScheme& scheme = ColorScheme::brovana());

} // namespace brovana::ui
